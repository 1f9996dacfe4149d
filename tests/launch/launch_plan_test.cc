/*
 * Checks how a caller's record, the command line's options and the launcher's surroundings combine
 * into a launch plan: the node directory, the arguments and the environment for the door.
 * SocketCaller and Around supply a plain starting point, and a test changes only the fields it is
 * about. The environment is compared whole and in order, so an extra setting or a new order fails
 * as surely as a wrong value. The last tests cover the two ends of the path, the text of a dry run
 * and the parsing of the options.
 */
#include "launch/launch_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

// The software, the BBS name and the sysop stay empty, so no rule that depends on them applies
// until a test sets them.
CallerRecord SocketCaller() {
  CallerRecord record;
  record.line = CallerLine::kSocket;
  record.handle = 7;
  record.speed = 38400;
  record.first_name = "John";
  record.alias = "Nightowl";
  record.node = 4;
  return record;
}

// Without a node directory here, the plan makes one from the door directory and the record's node:
// "/bbs/doors/oyez" and 4 give "/bbs/doors/oyez/nodes/4/".
LaunchSurroundings Around() {
  LaunchSurroundings around;
  around.door_dir = "/bbs/doors/oyez";
  around.door_program = "/usr/bin/oyez";
  return around;
}

TEST(LaunchPlan, TheDoorStartsInItsDirectoryWithTheNodeDirectoryAndItsSlash) {
  const LaunchPlan plan = MakeLaunchPlan(SocketCaller(), LaunchOptions{}, Around());
  EXPECT_EQ(plan.node_dir, "/bbs/doors/oyez/nodes/4/");
  EXPECT_EQ(plan.door_dir, "/bbs/doors/oyez");
  EXPECT_EQ(plan.program, "/usr/bin/oyez");
  // The program is also its own first argument, as is the custom; the node directory is the only
  // real one.
  EXPECT_EQ(plan.argv, (std::vector<std::string>{"/usr/bin/oyez", "/bbs/doors/oyez/nodes/4/"}));
  EXPECT_EQ(plan.env, (Env{{"RA", "/bbs/doors/oyez"}, {"OYEZ_LINE", "fd:7"}}));

  LaunchSurroundings around = Around();
  // A directory given outright replaces the nodes/4 one and still gets its closing slash.
  around.node_dir = "/tmp/call";
  EXPECT_EQ(MakeLaunchPlan(SocketCaller(), LaunchOptions{}, around).node_dir, "/tmp/call/");
}

TEST(LaunchPlan, SettingsAlreadyInTheEnvironmentWin) {
  LaunchSurroundings around = Around();
  around.ra_set = true;
  around.line_set = true;
  // A setting that is already there is left out of the plan, not repeated with its old value.
  EXPECT_EQ(MakeLaunchPlan(SocketCaller(), LaunchOptions{}, around).env, Env{});
}

TEST(LaunchPlan, ALineNamedOnTheCommandLineWinsOverTheFileAndTheEnvironment) {
  LaunchOptions options;
  options.line = "tcp:127.0.0.1:7000";
  LaunchSurroundings around = Around();
  around.line_set = true;
  around.ra_set = true;
  // The option is written although line_set is true; RA has no option here, so ra_set still keeps
  // it out.
  EXPECT_EQ(MakeLaunchPlan(SocketCaller(), options, around).env, (Env{{"OYEZ_LINE", "tcp:127.0.0.1:7000"}}));
  // Named but with no option: the line can only be the one in the environment, and fd:7 from the
  // record must not replace it.
  CallerRecord named = SocketCaller();
  named.line = CallerLine::kNamed;
  EXPECT_EQ(MakeLaunchPlan(named, LaunchOptions{}, around).env, Env{});
}

// What the door is told of telnet and of hanging up, from who handed the
// line over.
TEST(LaunchPlan, TelnetAndTheHangUpRequestFollowTheBbs) {
  CallerRecord synchronet = SocketCaller();
  // The hang-up file depends on this name together with a DOOR32.SYS; the Mystic and DOOR.SYS
  // plans below go without it.
  synchronet.software = "Synchronet BBS for Linux  Version 3.22";
  LaunchSurroundings around = Around();
  around.ra_set = true;
  around.drop_dir = "/sbbs/node1";
  // A peer on this machine means the BBS stands between door and caller, so the door is told 0 for
  // telnet.
  around.handle_on_loopback = true;
  const std::pair<std::string, std::string> line{"OYEZ_LINE", "fd:7"}, bare{"OYEZ_TELNET", "0"},
      telnet{"OYEZ_TELNET", "1"}, hangup{"OYEZ_HANGUP_FILE", "/sbbs/node1/hangup.now"};
  EXPECT_EQ(MakeLaunchPlan(synchronet, LaunchOptions{}, around).env, (Env{line, bare, hangup}));

  LaunchOptions yes;
  // The option outranks what the loopback peer suggests, turning 0 into 1.
  yes.telnet = "yes";
  EXPECT_EQ(MakeLaunchPlan(synchronet, yes, around).env, (Env{line, telnet, hangup}));
  LaunchSurroundings set = around;
  set.telnet_set = true;
  set.hangup_set = true;
  // With both settings in the environment, only the line is left to pass on.
  EXPECT_EQ(MakeLaunchPlan(synchronet, LaunchOptions{}, set).env, (Env{line}));
  LaunchSurroundings remote_peer = around;
  remote_peer.handle_on_loopback = false;  // the caller's own connection
  EXPECT_EQ(MakeLaunchPlan(synchronet, LaunchOptions{}, remote_peer).env, (Env{line, hangup}));
  CallerRecord stdio = synchronet;
  stdio.line = CallerLine::kStdio;
  // Over stdio the loopback flag has no effect, so telnet is not mentioned, but the hang-up file
  // still is.
  EXPECT_EQ(MakeLaunchPlan(stdio, LaunchOptions{}, around).env, (Env{{"OYEZ_LINE", "stdio"}, hangup}));

  CallerRecord mystic = SocketCaller();
  mystic.software = "Mystic BBS v1.12";
  EXPECT_EQ(MakeLaunchPlan(mystic, LaunchOptions{}, around).env, (Env{line}));
  LaunchOptions no;
  no.telnet = "no";
  // Mystic gets no telnet setting by itself; the option alone adds it.
  EXPECT_EQ(MakeLaunchPlan(mystic, no, around).env, (Env{line, bare}));
  CallerRecord door_sys = synchronet;
  door_sys.kind = DropKind::kDoorSys;
  EXPECT_EQ(MakeLaunchPlan(door_sys, LaunchOptions{}, around).env, (Env{line}));
}

TEST(LaunchPlan, EachCallerLineHasItsSetting) {
  CallerRecord record = SocketCaller();
  EXPECT_EQ(LineValue(record), "fd:7");
  record.line = CallerLine::kSerial;
  // A serial port is handed over as an open descriptor too, so it has the same form as a socket.
  EXPECT_EQ(LineValue(record), "fd:7");
  record.line = CallerLine::kStdio;
  EXPECT_EQ(LineValue(record), "stdio");
  record.line = CallerLine::kLocal;
  EXPECT_EQ(LineValue(record), "");
  // A local call leaves OYEZ_LINE out altogether instead of setting it to nothing.
  EXPECT_EQ(MakeLaunchPlan(record, LaunchOptions{}, Around()).env, (Env{{"RA", "/bbs/doors/oyez"}}));
}

TEST(LaunchPlan, NameOptionsWinAndDefaultsFillWhatTheFileLacks) {
  CallerRecord record;
  record.bbs_name = "Mystic 1.12";
  ApplyNameOptions(LaunchOptions{}, record);
  // The record keeps the version; it is the node file that carries the short name.
  EXPECT_EQ(record.bbs_name, "Mystic 1.12");
  EXPECT_EQ(record.sysop_name, "Sysop");
  LaunchOptions options;
  options.bbs_name = "The Night Owl";
  options.sysop = "Anne Smith";
  // The second call on the same record shows that options replace names already filled in.
  ApplyNameOptions(options, record);
  EXPECT_EQ(record.bbs_name, "The Night Owl");
  EXPECT_EQ(record.sysop_name, "Anne Smith");
  CallerRecord blank;
  ApplyNameOptions(LaunchOptions{}, blank);
  EXPECT_EQ(blank.bbs_name, "BBS");
}

TEST(LaunchPlan, DryRunShowsTheFilesAndACommandAShellTakesBack) {
  LaunchSurroundings around = Around();
  // The space is what forces the quotes in the command below.
  around.door_dir = "/bbs/my doors";
  const std::string text = DescribePlan(MakeLaunchPlan(SocketCaller(), LaunchOptions{}, around));
  // The three blank lines are the BBS and the sysop's two names, as ApplyNameOptions was not run
  // on this record.
  EXPECT_NE(text.find("/bbs/my doors/nodes/4/DORINFO1.DEF:\n  \n  \n  \n  COM1\n  38400 BAUD,N,8,1\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("/bbs/my doors/nodes/4/EXITINFO.BBS: 2363 bytes, BBS alias \"Nightowl\"\n"), std::string::npos);
  // Only words with a space are quoted; fd:7 and the program's path stay bare.
  EXPECT_NE(text.find("cd '/bbs/my doors' && RA='/bbs/my doors' OYEZ_LINE=fd:7 exec /usr/bin/oyez "
                      "'/bbs/my doors/nodes/4/'\n"),
            std::string::npos)
      << text;
}

TEST(LaunchOptions, EveryOptionAndItsErrors) {
  LaunchOptions options;
  std::string error;
  // Values come in both forms, as the next argument and after an equals sign.
  ASSERT_TRUE(ParseLaunchOptions({"--door-dir", "/d", "--node-dir=/n", "--rbbs-graphics", "--bbs-name", "Owl",
                                  "--sysop", "Anne", "--line", "tcp:127.0.0.1:7000", "--telnet=no", "--dry-run",
                                  "/bbs/node1"},
                                 options, error))
      << error;
  EXPECT_EQ(options.line, "tcp:127.0.0.1:7000");
  EXPECT_EQ(options.telnet, "no");
  EXPECT_EQ(options.door_dir, "/d");
  EXPECT_EQ(options.node_dir, "/n");
  EXPECT_TRUE(options.rbbs_graphics);
  EXPECT_EQ(options.bbs_name, "Owl");
  EXPECT_EQ(options.sysop, "Anne");
  EXPECT_TRUE(options.dry_run);
  EXPECT_EQ(options.drop_file, "/bbs/node1");

  LaunchOptions help;
  // Help is accepted without the DROPFILE that other calls must have.
  EXPECT_TRUE(ParseLaunchOptions({"--help"}, help, error));
  EXPECT_TRUE(help.help);
  LaunchOptions dash;
  // After "--" a leading dash no longer makes an option.
  EXPECT_TRUE(ParseLaunchOptions({"--", "-odd-name"}, dash, error));
  EXPECT_EQ(dash.drop_file, "-odd-name");

  struct Bad {
    std::vector<std::string> args;
    const char* error;
  };
  // A switch given a value, as in --dry-run=yes, counts as unknown, and an empty value after the
  // equals sign counts as missing.
  for (const Bad& c : std::vector<Bad>{{{}, "no DROPFILE"},
                                       {{"--door-dir"}, "--door-dir needs a value"},
                                       {{"--frobnicate", "x"}, "unknown option --frobnicate"},
                                       {{"--dry-run=yes", "x"}, "unknown option --dry-run"},
                                       {{"--telnet", "maybe", "x"}, "--telnet is yes or no, not \"maybe\""},
                                       {{"--line=", "x"}, "--line needs a value"},
                                       {{"a", "b"}, "one DROPFILE only"}}) {
    LaunchOptions o;
    std::string e;
    EXPECT_FALSE(ParseLaunchOptions(c.args, o, e));
    EXPECT_NE(e.find(c.error), std::string::npos) << e;
  }
}

}  // namespace
