/*
 * Checks the way from a caller record to a launch plan, and from the plan to the text a dry run
 * prints. Two helpers make a plain record and plain surroundings, and each test changes the few
 * fields it is about. The option parser that fills LaunchOptions is tested last, with its error
 * messages.
 */
#include "launch/launch_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

// Handle 7 and node 4 can be followed through the tests: they come back as "fd:7" and as
// "nodes/4/" in the paths.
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

// The node directory and the two flags for settings already present keep their defaults, so a plan
// made from this derives its node directory and sets both variables.
LaunchSurroundings Around() {
  LaunchSurroundings around;
  around.door_dir = "/bbs/doors/oyez";
  around.door_program = "/usr/bin/oyez";
  return around;
}

TEST(LaunchPlan, TheDoorStartsInItsDirectoryWithTheNodeDirectoryAndItsSlash) {
  const LaunchPlan plan = MakeLaunchPlan(SocketCaller(), Around());
  EXPECT_EQ(plan.node_dir, "/bbs/doors/oyez/nodes/4/");
  EXPECT_EQ(plan.door_dir, "/bbs/doors/oyez");
  EXPECT_EQ(plan.program, "/usr/bin/oyez");
  EXPECT_EQ(plan.argv, (std::vector<std::string>{"/usr/bin/oyez", "/bbs/doors/oyez/nodes/4/"}));
  EXPECT_EQ(plan.env, (Env{{"RA", "/bbs/doors/oyez"}, {"OYEZ_LINE", "fd:7"}}));

  // A node directory that is given replaces the one built from the door directory and the node
  // number, but still gets its closing slash.
  LaunchSurroundings around = Around();
  around.node_dir = "/tmp/call";
  EXPECT_EQ(MakeLaunchPlan(SocketCaller(), around).node_dir, "/tmp/call/");
}

TEST(LaunchPlan, SettingsAlreadyInTheEnvironmentWin) {
  LaunchSurroundings around = Around();
  // Each flag holds back one variable, ra_set for RA and line_set for OYEZ_LINE, so with both set
  // nothing is added.
  around.ra_set = true;
  around.line_set = true;
  EXPECT_EQ(MakeLaunchPlan(SocketCaller(), around).env, Env{});
}

TEST(LaunchPlan, EachCallerLineHasItsSetting) {
  CallerRecord record = SocketCaller();
  EXPECT_EQ(LineValue(record), "fd:7");
  record.line = CallerLine::kSerial;
  EXPECT_EQ(LineValue(record), "fd:7");
  record.line = CallerLine::kStdio;
  EXPECT_EQ(LineValue(record), "stdio");
  // An empty value means the variable is left out of the environment altogether, not passed on
  // empty; only RA remains.
  record.line = CallerLine::kLocal;
  EXPECT_EQ(LineValue(record), "");
  EXPECT_EQ(MakeLaunchPlan(record, Around()).env, (Env{{"RA", "/bbs/doors/oyez"}}));
}

// One record goes through twice. Without options the name from the file stays and the missing
// sysop becomes "Sysop"; with options both are replaced, even the default just filled in. "BBS"
// appears only when neither the file nor the options give a name.
TEST(LaunchPlan, NameOptionsWinAndDefaultsFillWhatTheFileLacks) {
  CallerRecord record;
  record.bbs_name = "Mystic 1.12";
  ApplyNameOptions(LaunchOptions{}, record);
  EXPECT_EQ(record.bbs_name, "Mystic 1.12");
  EXPECT_EQ(record.sysop_name, "Sysop");
  LaunchOptions options;
  options.bbs_name = "The Night Owl";
  options.sysop = "Anne Smith";
  ApplyNameOptions(options, record);
  EXPECT_EQ(record.bbs_name, "The Night Owl");
  EXPECT_EQ(record.sysop_name, "Anne Smith");
  CallerRecord blank;
  ApplyNameOptions(LaunchOptions{}, blank);
  EXPECT_EQ(blank.bbs_name, "BBS");
}

TEST(LaunchPlan, DryRunShowsTheFilesAndACommandAShellTakesBack) {
  LaunchSurroundings around = Around();
  // The blank in the path makes quotes necessary. Words that a shell takes as they are, such as
  // fd:7, must stay bare.
  around.door_dir = "/bbs/my doors";
  const std::string text = DescribePlan(MakeLaunchPlan(SocketCaller(), around));
  // File lines are indented by two blanks. The first three are empty because ApplyNameOptions is
  // not called here, so no default names are filled in; 38400 is the record's speed.
  EXPECT_NE(text.find("/bbs/my doors/nodes/4/DORINFO1.DEF:\n  \n  \n  \n  COM1\n  38400 BAUD,N,8,1\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("/bbs/my doors/nodes/4/EXITINFO.BBS: 2363 bytes, BBS alias \"Nightowl\"\n"), std::string::npos);
  EXPECT_NE(text.find("cd '/bbs/my doors' && RA='/bbs/my doors' OYEZ_LINE=fd:7 exec /usr/bin/oyez "
                      "'/bbs/my doors/nodes/4/'\n"),
            std::string::npos)
      << text;
}

TEST(LaunchOptions, EveryOptionAndItsErrors) {
  LaunchOptions options;
  std::string error;
  // Covers both ways to give a value, as the next argument and after an equals sign. The argument
  // that belongs to no option is the drop file.
  ASSERT_TRUE(ParseLaunchOptions({"--door-dir", "/d", "--node-dir=/n", "--rbbs-graphics", "--bbs-name", "Owl",
                                  "--sysop", "Anne", "--dry-run", "/bbs/node1"},
                                 options, error))
      << error;
  EXPECT_EQ(options.door_dir, "/d");
  EXPECT_EQ(options.node_dir, "/n");
  EXPECT_TRUE(options.rbbs_graphics);
  EXPECT_EQ(options.bbs_name, "Owl");
  EXPECT_EQ(options.sysop, "Anne");
  EXPECT_TRUE(options.dry_run);
  EXPECT_EQ(options.drop_file, "/bbs/node1");

  // Help is accepted without a drop file, though an empty argument list is an error below. After
  // "--" a name with a leading dash is a file, not an option.
  LaunchOptions help;
  EXPECT_TRUE(ParseLaunchOptions({"--help"}, help, error));
  EXPECT_TRUE(help.help);
  LaunchOptions dash;
  EXPECT_TRUE(ParseLaunchOptions({"--", "-odd-name"}, dash, error));
  EXPECT_EQ(dash.drop_file, "-odd-name");

  struct Bad {
    std::vector<std::string> args;
    const char* error;
  };
  // Only a part of each message is compared. A switch that takes no value is unknown when given
  // one, and is named without the "=yes".
  for (const Bad& c : std::vector<Bad>{{{}, "no DROPFILE"},
                                       {{"--door-dir"}, "--door-dir needs a value"},
                                       {{"--frobnicate", "x"}, "unknown option --frobnicate"},
                                       {{"--dry-run=yes", "x"}, "unknown option --dry-run"},
                                       {{"a", "b"}, "one DROPFILE only"}}) {
    LaunchOptions o;
    std::string e;
    EXPECT_FALSE(ParseLaunchOptions(c.args, o, e));
    EXPECT_NE(e.find(c.error), std::string::npos) << e;
  }
}

}  // namespace
