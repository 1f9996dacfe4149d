// oyez.ini in the door's directory, as the door, the launcher and the
// sysop's tool read it, and the limits on writing that it sets: each run
// through the real binaries.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/door_dialogue.h"
#include "e2e/door_process.h"
#include "support/drop_fixtures.h"

namespace fs = std::filesystem;

namespace {

// Runs the built door, launcher and sysop's tool against a directory in which the test has planted
// an oyez.ini, then compares what they print, log and leave on disk. One-shot tools go through
// RunTool, which hands back status, output and errors at once. Door calls are a dialogue: the test
// waits for a text in door.received, sends a key, and copies what it still needs before the next
// answer clears the buffer. The door must have exited before its log and data files are read, so
// the tests quit first. The directory is the state that successive runs within a test share.
void Put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// oyez-sysop settings in dir, with only the environment given.
ToolRun SettingsShown(const std::string& dir, const std::vector<std::string>& env) {
  // env -i drops the inherited environment, so an OYEZ_ variable set in the developer's shell
  // cannot override the file under test.
  std::vector<std::string> argv{"/usr/bin/env", "-i", "TZ=UTC"};
  // The assignments have to stand before the program's path: env takes the first argument without
  // an equals sign as the command to run.
  argv.insert(argv.end(), env.begin(), env.end());
  argv.push_back(BesideTheDoor("oyez-sysop"));
  argv.push_back("settings");
  return RunTool(dir, argv);
}

// One row of the table: what is planted, what is set in the environment, and what the tool must
// then say on its two outputs.
struct SettingsCase {
  const char* name;
  const char* ini;  // nullptr: no file
  std::vector<std::string> env;
  // A trailing space closes the value, so "history = 3 " does not match a line with 30. An entry
  // that stops after the equals sign checks just that the key is listed.
  std::vector<std::string> shown;  // lines (up to their comment) the tool prints
  // Compared for equality, so a surplus warning fails the case as surely as a missing one, and ""
  // demands silence.
  std::string problems;            // its standard error, whole
};

TEST(SettingsFile, EachKeyBadValuesNoFileAndTheEnvironmentOverTheFile) {
  // The file's lines are counted from 1 in the messages, comments and section lines included. A
  // rejected value falls back one step, not to nothing: in the last row OYEZ_WRITE_EVERY=later is
  // refused and the file's 10 stands, while in the bad values row history = -1 leaves the default
  // of 50. Under [other], history = 9 does not replace the 5 set above it.
  const std::vector<SettingsCase> cases = {
      {"no file", nullptr, {}, {"history = ", "write_level = ", "bbs_name = "}, ""},
      {"every key",
       "; the sysop's\n[oyez]\ncharset = UTF-8\ntelnet = no\nhistory = 200\nscreen = /tmp/node1.txt\n"
       "write_level = 20\nwrite_every = 30   ; half an hour\nbbs_name = The Night Owl\nsysop = Anne Smith\n",
       {},
       {"charset = utf-8 ", "telnet = no ", "history = 200 ", "screen = /tmp/node1.txt ", "write_level = 20 ",
        "write_every = 30 ", "bbs_name = The Night Owl ", "sysop = Anne Smith "},
       ""},
      {"CR LF lines, a UTF-8 mark, no section", "\xEF\xBB\xBFhistory = 3\r\nWrite_Level=7\r\n", {},
       {"history = 3 ", "write_level = 7 "}, ""},
      {"bad values keep the default",
       "charset = latin1\ntelnet = maybe\nhistory = -1\nwrite_level = 70000\nwrite_every = soon\nsysop =\n", {},
       {"charset = ", "telnet = ", "history =                   ; not set: 50 (oyez.ini:3 is not used)",
        "write_level = ", "write_every = ", "sysop = "},
       "oyez-sysop: oyez.ini:1: charset = \"latin1\": not cp437, utf-8 or auto; the default is used\n"
       "oyez-sysop: oyez.ini:2: telnet = \"maybe\": not yes or no; the default is used\n"
       "oyez-sysop: oyez.ini:3: history = \"-1\": not a count from 0 to 999999999; the default is used\n"
       "oyez-sysop: oyez.ini:4: write_level = \"70000\": not a security level from 0 to 65535; the default is used\n"
       "oyez-sysop: oyez.ini:5: write_every = \"soon\": not a number of minutes from 0 to 525600; the default is "
       "used\n"
       "oyez-sysop: oyez.ini:6: sysop = \"\": empty; the default is used\n"},
      {"lines that are no setting", "history = 5\nhistroy = 6\njust words\n[other]\nhistory = 9\n  more\n", {},
       {"history = 5 "},
       "oyez-sysop: oyez.ini:2: \"histroy\": not a setting of OYEZ's\n"
       "oyez-sysop: oyez.ini:3: not a key = value line\n"
       "oyez-sysop: oyez.ini:5: [other]: not a section of OYEZ's; history is not used\n"
       "oyez-sysop: oyez.ini:6: an indented line goes on with the value of history above, which takes one line; "
       "it is not used\n"},
      {"the environment wins", "history = 3\nwrite_every = 10\ncharset = cp437\n",
       {"OYEZ_HISTORY=7", "OYEZ_CHARSET=utf-8", "OYEZ_WRITE_EVERY=later"},
       {"history = 7 ", "charset = utf-8 ", "write_every = 10 "},
       "oyez-sysop: OYEZ_WRITE_EVERY=later: not a number of minutes from 0 to 525600; it is not used\n"},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = MakeDoorDirectory();
    // A null ini leaves the directory without the file, which is a normal state: status 0 and no
    // message.
    if (c.ini) Put(dir + "/oyez.ini", c.ini);
    const ToolRun run = SettingsShown(dir, c.env);
    // Bad settings are reported but never fail the tool, so the status is 0 for the rows with
    // problems too.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, c.problems);
    // A newline is put before both the output and the wanted text, which ties the match to the
    // start of a line and still lets the very first line match.
    for (const std::string& line : c.shown)
      EXPECT_NE(("\n" + run.out).find("\n" + line), std::string::npos) << line << run.out;
    fs::remove_all(dir);
  }
}

// What is planted in the place of the file is never read through, and
// never blocks: the settings are then the defaults.
TEST(SettingsFile, ALinkAFifoOrADirectoryIsNotRead) {
  for (const char* planted : {"link", "fifo", "directory"}) {
    SCOPED_TRACE(planted);
    const std::string dir = MakeDoorDirectory();
    // The bait for the link case: if the link were followed, history would show as 3 instead of
    // unset.
    Put(dir + "/elsewhere.ini", "history = 3\n");
    const std::string ini = dir + "/oyez.ini";
    const std::string kind(planted);
    if (kind == "link") fs::create_symlink(dir + "/elsewhere.ini", ini);
    // Opening a FIFO for reading normally blocks until a writer comes, and none ever does here, so
    // a plain open would hang the run.
    if (kind == "fifo") mkfifo(ini.c_str(), 0644);
    if (kind == "directory") fs::create_directory(ini);
    const ToolRun run = SettingsShown(dir, {});
    EXPECT_EQ(run.status, 0);
    // The directory's reason is the system's own error text, unlike the other two, so its capital
    // letter is expected.
    const std::string why = kind == "link" ? "a symbolic link, not followed"
                            : kind == "fifo" ? "not a regular file"
                                             : "Is a directory";
    EXPECT_EQ(run.err, "oyez-sysop: oyez.ini: " + why + "; its settings are not used\n");
    // Two spaces after the equals sign mean an empty value; a value read from the bait would put a
    // digit after the first space.
    EXPECT_NE(run.out.find("\nhistory =  "), std::string::npos) << run.out;
    fs::remove_all(dir);
  }
}

// A call on a socket to the menu and out again; what the caller received
// up to the menu's prompt.
struct Call {
  std::string received, errors;
  // The raw wait status, to be taken apart with WIFEXITED and WEXITSTATUS.
  int status = -1;
};
Call MenuAndQuit(const std::string& dir, const std::vector<std::string>& env = {}) {
  DoorProcess door = StartDoorOnSocket(dir, env);
  Call call;
  EXPECT_TRUE(ReadUntil(door, "\x1b[6n"));
  // Kept from the first byte of the call, before the dialogue goes on: the telnet check looks at
  // bytes 0 and 1.
  call.received = door.received;
  EXPECT_EQ(ToTheMenu(door), "") << door.received;
  call.received += door.received;
  Send(door, "q");
  EXPECT_TRUE(AnswerWhen(door, "Press *ANY* Key to Quit: ", "x")) << door.received;
  call.status = WaitForExit(door);
  // Read after the exit, when the door can add nothing more to it.
  call.errors = ReadStderr(door);
  return call;
}

// The door must be waiting at the menu's prompt. The exit status is not checked; the wait is there
// so that files read afterwards are finished.
void Quit(DoorProcess& door) {
  Send(door, "q");
  EXPECT_TRUE(AnswerWhen(door, "Press *ANY* Key to Quit: ", "x")) << door.received;
  WaitForExit(door);
}

TEST(SettingsFile, TheDoorSpeaksAsTheFileSaysUnlessTheEnvironmentSaysOtherwise) {
  const std::string dir = MakeDoorDirectory(2400);
  const std::string screen = dir + "/screen.txt";
  // The bad third line stands beside two good ones, to show that it costs its own setting and not
  // theirs.
  Put(dir + "/oyez.ini", "charset = utf-8\nscreen = " + screen + "\nhistory = lots\n");
  const Call utf8 = MenuAndQuit(dir);
  EXPECT_TRUE(WIFEXITED(utf8.status) && WEXITSTATUS(utf8.status) == 0) << utf8.status;
  // The middle dot is C2 B7 in UTF-8 and the single byte FA in CP437. FA cannot occur in valid
  // UTF-8, so finding it would mean unconverted text.
  EXPECT_NE(utf8.received.find("\xC2\xB7"), std::string::npos) << "the menu's dots in UTF-8";
  EXPECT_EQ(utf8.received.find("\xFA"), std::string::npos);
  EXPECT_NE(utf8.errors.find("oyez: oyez.ini:3: history = \"lots\": not a count"), std::string::npos) << utf8.errors;
  EXPECT_TRUE(fs::exists(screen)) << "the screen file the settings name";

  // The file is unchanged and still says utf-8, so the different bytes can come from the variable
  // alone.
  const Call cp437 = MenuAndQuit(dir, {"OYEZ_CHARSET=cp437"});
  EXPECT_NE(cp437.received.find("\xFA"), std::string::npos) << "CP437, as the environment says";

  // Telnet on a line that is not TCP, because the file asks for it.
  Put(dir + "/oyez.ini", "telnet = yes\ncharset = cp437\n");
  const Call telnet = MenuAndQuit(dir);
  // FF FB is telnet's IAC WILL, and it has to precede even the ANSI detection query.
  EXPECT_EQ(telnet.received.compare(0, 2, "\xFF\xFB"), 0) << "a telnet WILL first";
  fs::remove_all(dir);
}

// Under a BBS that gives the door one terminal for the caller and for
// standard error, what is wrong in the file reaches the sysop in the log
// and never the caller's screen.
TEST(SettingsFile, ProblemsGoToTheLogAndNeverOntoTheCallersScreen) {
  const std::string dir = MakeDoorDirectory(2400);
  Put(dir + "/oyez.ini", "history = lots\n");
  int slave = -1;
  DoorProcess door = StartDoorOnPty(dir, &slave, {}, nullptr, true);
  close(slave);
  std::string seen;
  ASSERT_TRUE(ReadUntil(door, "\x1b[6n"));
  // Collected from the start of the call, since a warning about the settings would most likely be
  // printed before the menu.
  seen = door.received;
  ASSERT_EQ(ToTheMenu(door), "") << door.received;
  seen += door.received;
  // The door is gone before the log is searched.
  Quit(door);
  EXPECT_EQ(seen.find("oyez.ini"), std::string::npos) << seen;
  EXPECT_NE(ReadWhole(dir + "/OYEZ.LOG").find(" - oyez.ini:1: history = \"lots\": not a count"), std::string::npos);
  fs::remove_all(dir);
}

// oyez-launch takes its names for the node files from the file when its
// command line gives none.
TEST(SettingsFile, TheLauncherNamesTheBbsAndTheSysopFromTheFile) {
  const std::string dir = MakeDoorDirectory();
  // The third line is no setting, yet the two names above it must still be used and the launcher
  // must still succeed.
  Put(dir + "/oyez.ini", "bbs_name = The Night Owl\nsysop = Anne Smith\nbogus\n");
  Put(dir + "/DOOR.SYS", "COM0:\n0\n8\n3\n0\nY\nN\nY\nY\nMary Jones\nLeeds\n\n\n\n50\n1\n\n2700\n45\nGR\n");
  const std::vector<std::string> launch{BesideTheDoor("oyez-launch"), "--dry-run", "--door-dir", dir, dir + "/DOOR.SYS"};
  const ToolRun named = RunTool(dir, launch);
  EXPECT_EQ(named.status, 0) << named.err;
  // The sysop's name is split at the space: "Anne Smith" becomes the two lines Anne and Smith,
  // after the name of the BBS.
  EXPECT_NE(named.out.find("  The Night Owl\n  Anne\n  Smith\n"), std::string::npos) << named.out;
  EXPECT_EQ(named.err, "oyez-launch: " + dir + "/oyez.ini:3: not a key = value line\n");
  std::vector<std::string> over = launch;
  // Placed right after the program's path, which has to stay first in the list.
  over.insert(over.begin() + 1, {"--bbs-name", "Owl Wall"});
  const ToolRun options = RunTool(dir, over);
  // The option replaces the one name it gives; the sysop still comes from the file.
  EXPECT_NE(options.out.find("  Owl Wall\n  Anne\n"), std::string::npos) << options.out;
  fs::remove_all(dir);
}

// --- Who may write, and how often ---------------------------------------------------------

const char* const kOldMessage = "Old Writer Softly Sings\r\n\r\nthe old message\r\n";

// From the menu, W, and back at the menu: what the caller was shown, the
// notice when refused, else the composer, left at its empty first line.
// "" when a step did not come.
std::string WriteAtTheMenu(DoorProcess& door, bool refused) {
  std::string shown;
  // What came up to the text is kept before the answer forgets it.
  const auto answer = [&](const std::string& text, const std::string& keys) {
    if (!ReadUntil(door, text)) return false;
    shown += door.received;
    return AnswerWhen(door, text, keys);
  };
  // Drops the menu already received, so that what is returned begins with the answer to W.
  door.received.clear();
  Send(door, "w");
  if (refused && !answer("[Press Any Key]: ", "x")) return "";
  // Enter takes the colour offered and 1 picks a border. The cursor's move to row 7, column 1
  // marks the first text line, where Enter on an empty line leaves without saving.
  if (!refused && (!answer("Choose a Color, ", "\r") || !answer("Border Type [", "1") ||
                   !TypeLineWhen(door, "\x1b[7;1H", "\r")))
    return "";
  // Waiting for the whole prompt lets the next key, usually Quit's q, arrive when the menu is
  // ready for it. This last stretch is not part of the returned text.
  if (!ReadUntil(door, "Your Command") || !ReadUntil(door, "]: ")) return "";
  return shown;
}

const char* const kLevelNotice = "Sorry! Writing a Message Needs a Higher Security Level..";
// Stops before the number, which depends on how much of the wait is left.
const char* const kWaitNotice = "You Have Written a Message Not Long Ago! /*/ Please Wait ";

TEST(WriteLimits, ACallerBelowTheLevelIsToldAndTheMessageStays) {
  struct Case {
    const char* level;
    bool refused;  // the caller's level is 100
  };
  // The limit is inclusive: level 100 may write where 100 is needed, and 101 is the first value
  // that shuts this caller out.
  for (const Case& c : {Case{"100", false}, Case{"101", true}}) {
    SCOPED_TRACE(c.level);
    const std::string dir = MakeDoorDirectory(2400);
    // An existing message makes the later comparison mean something: it must survive the refusal
    // and also the composer left empty.
    Put(dir + "/OYEZ.DAT", kOldMessage);
    Put(dir + "/oyez.ini", std::string("write_level = ") + c.level + "\n");
    DoorProcess door = StartDoorOnSocket(dir);
    ASSERT_EQ(ToTheMenu(door), "") << door.received;
    const std::string shown = WriteAtTheMenu(door, c.refused);
    ASSERT_NE(shown, "") << door.received;
    EXPECT_EQ(shown.find(kLevelNotice) != std::string::npos, c.refused) << shown;
    EXPECT_EQ(shown.find("Choose a Color, ") != std::string::npos, !c.refused) << shown;
    Quit(door);
    EXPECT_EQ(ReadWhole(dir + "/OYEZ.DAT"), kOldMessage);
    const bool logged =
        ReadWhole(dir + "/OYEZ.LOG").find(" - John Smith May NOT Write: Security Level 100, 101 is Needed..") !=
        std::string::npos;
    EXPECT_EQ(logged, c.refused);
    fs::remove_all(dir);
  }
}

TEST(WriteLimits, ACallerWhoSavedLessThanTheLimitAgoWaitsWhateverTheySignedWith) {
  const std::string dir = MakeDoorDirectory(2400);
  Put(dir + "/oyez.ini", "write_every = 30\n");
  {
    DoorProcess door = StartDoorOnSocket(dir);
    ASSERT_EQ(ToTheMenu(door), "") << door.received;
    // Signed with the alias, while OYEZ.WHO must record John Smith: the wait follows the caller,
    // not the signature.
    ASSERT_EQ(WriteSignedWithTheAlias(door, "The first word"), "") << door.received;
    ASSERT_TRUE(ReadUntil(door, "Your Command") && ReadUntil(door, "]: "));
    const std::string again = WriteAtTheMenu(door, true);
    // Moments after the save the notice must still give the full 30 minutes, not 29.
    EXPECT_NE(again.find(std::string(kWaitNotice) + "30 Minutes.."), std::string::npos) << again;
    EXPECT_EQ(again.find("Choose a Color, "), std::string::npos);
    Quit(door);
  }
  const std::string saved = ReadWhole(dir + "/OYEZ.DAT");
  EXPECT_NE(saved.find("The first word"), std::string::npos);
  const std::string who = ReadWhole(dir + "/OYEZ.WHO");
  EXPECT_NE(who.find(" John Smith\r\n"), std::string::npos) << who;

  // The next call of the same caller waits too; another caller does not.
  for (const bool same : {true, false}) {
    SCOPED_TRACE(same ? "the same caller" : "another caller");
    CallFiles call;
    call.speed = 2400;
    if (!same) call.first_name = "MARY";
    WriteCallFiles(dir + "/", call);
    DoorProcess door = StartDoorOnSocket(dir);
    ASSERT_EQ(ToTheMenu(door), "") << door.received;
    const std::string shown = WriteAtTheMenu(door, same);
    ASSERT_NE(shown, "") << door.received;
    EXPECT_EQ(shown.find(kWaitNotice) != std::string::npos, same) << shown;
    Quit(door);
  }
  // Neither later call saved anything: one was refused and the other left the composer empty.
  EXPECT_EQ(ReadWhole(dir + "/OYEZ.DAT"), saved);
  const std::string log = ReadWhole(dir + "/OYEZ.LOG");
  std::size_t waits = 0;
  // Stepping one past each match keeps the search from finding the same entry again.
  for (std::size_t at = 0; (at = log.find(" - John Smith May NOT Write Yet: ", at)) != std::string::npos; ++at) ++waits;
  // One refusal in the first call straight after saving, and one in the same caller's next call.
  EXPECT_EQ(waits, 2u) << log;
  EXPECT_EQ(log.find("Mary Smith May NOT"), std::string::npos);
  fs::remove_all(dir);
}

}  // namespace
