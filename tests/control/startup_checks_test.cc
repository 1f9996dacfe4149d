#include "control/startup_checks.h"

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bulletin/activity_log.h"
#include "console/console.h"
#include "control/log_test_support.h"
#include "door/info/door_info.h"
#include "host/host.h"
#include "support/door_directory.h"
#include "support/door_harness.h"
#include "support/drop_fixtures.h"

namespace {

namespace fs = std::filesystem;

// The door as a BBS starts it: RA set, the prefix as first parameter, the
// log open; every test in its own door directory.
class StartupChecksTest : public ::testing::Test {
 protected:
  // The value is arbitrary, and the final 1 makes setenv replace one inherited from the shell.
  // Tests about RA change it again before they run the checks.
  void SetUp() override { setenv("RA", "C:\\RA", 1); }
  void TearDown() override {
    log.CloseLog();
    // The environment belongs to the whole process, so a value left here would reach tests that
    // run later.
    unsetenv("RA");
  }

  // The door's command line, as the main program gives it to the host.
  void SetArguments(const std::vector<std::string>& args, DoorHarness& on) {
    std::vector<std::string> keep = {"oyez"};
    std::vector<char*> argv;
    keep.insert(keep.end(), args.begin(), args.end());
    // The pointers are taken only once keep is full: a vector that grew afterwards could move its
    // strings and leave argv dangling.
    for (std::string& a : keep) argv.push_back(&a[0]);
    // As in main, argv ends in a null pointer that the count leaves out: one prefix gives a count
    // of 2.
    argv.push_back(nullptr);
    on.host.Start(static_cast<int>(keep.size()), argv.data());
  }
  // The first steps of a run in the current directory.
  void StartWith(const std::vector<std::string>& args, DoorHarness& on) {
    SetArguments(args, on);
    log.OpenLog();
  }
  void StartWith(const std::vector<std::string>& args) { StartWith(args, h); }
  // An empty prefix still counts as one (empty) parameter here; a run with no parameter at all
  // needs StartWith({}).
  void StartAt(const std::string& prefix, DoorHarness& on) { StartWith({prefix}, on); }
  void StartAt(const std::string& prefix) { StartAt(prefix, h); }

  // The exit record that the checks give.
  std::string RunBothChecks() { return RunBothChecks(h.door); }
  std::string RunBothChecks(DoorInfo& door) {
    // The order matters: when this check ends the run by throwing CallEnded, CheckExitInfo is
    // never reached and no record is returned.
    CheckEnvironment(door, log);
    return CheckExitInfo(door, log);
  }

  DoorHarness h;
  ActivityLog log;
};

// The log lines of a refused run. The time is the default of ExpectedHeader, and rule is a
// parameter because the two missing files are closed off with different characters, 0xC4 for
// DORINFO1.DEF and a hyphen for EXITINFO.BBS.
std::string AbortedLines(const std::string& who, const std::string& file, const std::string& rule) {
  return "09:05a - " + who + " Entered OYEZ but..\r\n09:05a - " + file +
         " Was NOT Found!\r\n09:05a - OYEZ Aborted! \r\n" + rule + "\r\n";
}

// Both directories hold a full set of files with different callers, so reading from the wrong one
// shows up as the wrong name instead of passing unnoticed.
TEST_F(StartupChecksTest, FilesAtThePrefixAreReadAndTheFirstRecordKept) {
  struct Case {
    const char* prefix;  // "" : no parameter at all
    bool absolute;
  };
  for (const Case& c : {Case{"", false}, Case{"node1/", false}, Case{"node1/", true}}) {
    SCOPED_TRACE(std::string(c.prefix) + (c.absolute ? " absolute" : ""));
    DoorDirectory here;
    // Only the presence of RA counts; a value that names no directory must not stop the run.
    setenv("RA", "not-a-directory-at-all", 1);
    fs::create_directory("node1");
    WriteCallFiles(here.path(), {"THE NIGHT OWL", "IN", "THE CURRENT DIRECTORY"});
    WriteDropFile(here.path() + "node1/", {"THE NIGHT OWL", "ANNE", "JONES"});
    // The file is 40 bytes longer than a record, so the comparison below fails if more than the
    // first kExitInfoRecordSize bytes come back.
    const std::string in_node = ExitInfoBytes("Quill", kExitInfoRecordSize + 40);
    here.Write("node1/EXITINFO.BBS", in_node);
    // The three cases give "" (files in the current directory), "node1/" and the directory's full
    // path followed by "node1/".
    const std::string prefix = (c.absolute ? here.path() : "") + c.prefix;
    if (prefix.empty()) StartWith({});
    else StartAt(prefix);
    const std::string record = RunBothChecks();
    const bool in_cwd = prefix.empty();
    EXPECT_EQ(h.door.Caller.UserName, in_cwd ? "In The Current Directory" : "Anne Jones");
    EXPECT_EQ(record, in_cwd ? ExitInfoBytes("Quill") : in_node.substr(0, kExitInfoRecordSize));
    EXPECT_EQ(here.Read("OYEZ.LOG"), ExpectedHeader()) << "the checks log nothing when all is there";
    EXPECT_FALSE(h.door.Call.DoorActive) << "the link is started later";
  }
}

TEST_F(StartupChecksTest, WithoutRaOnlyTheLocalConsoleIsTold) {
  // With the drop file missing as well, the RA refusal still comes first.
  for (const bool drop_file : {false, true}) {
    SCOPED_TRACE(drop_file ? "with the drop file" : "without it");
    DoorDirectory here;
    h.door.console.Reset();
    if (drop_file) WriteCallFiles(here.path());
    // The two cases also cover both ways of lacking RA: set but empty, and not set at all.
    if (drop_file) setenv("RA", "", 1);
    else unsetenv("RA");
    StartAt(here.path());
    // The counters keep running from case to case, so only the growth since this point is
    // compared.
    const unsigned bells = h.door.console.BellCount();
    const std::int64_t slept = h.clock.slept_ms();
    const RunEnd end = EndOf(h.door, [this] { RunBothChecks(); });
    EXPECT_EQ(end.code, 0);
    // The caller is told nothing; the BBS's log of the door's standard error
    // gets one line.
    EXPECT_EQ(end.said, "oyez: RA: not set in the environment (any value will do)\n");
    const char* const rows[] = {"Error Reading RemoteAccess Environment Variable!",
                                "Set Your RA Environment!",
                                "",
                                "In Your AUTOEXEC.BAT, Enter a Line as Below..",
                                "SET RA = < Path where RA.EXE is located >",
                                "E.g. - SET RA = C:\\RA",
                                ""};
    for (int row = 1; row <= 7; ++row) EXPECT_EQ(h.Row(row), rows[row - 1]) << row;
    // Text fills rows 1 to 6 and rows 7 to 9 stay empty, which leaves the cursor on row 10.
    EXPECT_EQ(h.door.console.CursorRow(), 10) << "three empty lines follow";
    EXPECT_EQ(h.door.console.BellCount(), bells + 1);
    const std::int64_t alarm_ms = h.clock.slept_ms() - slept;
    EXPECT_TRUE(alarm_ms >= 500 && alarm_ms <= 2000) << "the alarm lasts about a second: " << alarm_ms;
    EXPECT_EQ(here.Read("OYEZ.LOG"), ExpectedHeader());
    EXPECT_FALSE(h.door.Call.DoorActive);
  }
}

TEST_F(StartupChecksTest, MissingDropFileIsLoggedAndNamed) {
  struct Case {
    const char* what;
    const char* prefix;  // inside the door directory, where node1/ holds both files
    const char* reason;
  };
  const Case cases[] = {
      {"not there", "", "No such file or directory"},
      {"prefix without its trailing slash", "node1", "No such file or directory (did you mean {}/ ?)"},
      {"prefix naming a file", "node1/EXITINFO.BBS/", "Not a directory"},
      {"prefix naming a missing directory", "nowhere/", "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorDirectory here;
    h.door.console.Reset();
    fs::create_directory("node1");
    WriteCallFiles(here.path() + "node1/");
    const std::string prefix = here.path() + c.prefix;
    StartAt(prefix);
    const RunEnd end = EndOf(h.door, [this] { RunBothChecks(); });
    EXPECT_EQ(end.code, 0);
    std::string reason = c.reason;
    if (reason.find("{}") != std::string::npos) reason.replace(reason.find("{}"), 2, prefix);
    EXPECT_EQ(end.said, "oyez: " + prefix + "DORINFO1.DEF: " + reason + "\n");
    EXPECT_EQ(h.Row(1), "DORINFO1.DEF Was Not Found..");
    EXPECT_EQ(h.console.Cell(1, 1).attr, 15);
    EXPECT_EQ(h.door.console.CursorRow(), 4) << "two empty lines follow";
    // The name comes from the drop file; with that file missing the log can only say "Someone".
    const std::string logged =
        ExpectedHeader() + AbortedLines("Someone", "DORINFO1.DEF", Repeat("\xC4", 78));
    EXPECT_EQ(here.Read("OYEZ.LOG"), logged);
    log.LogLine("written after the refusal");
    EXPECT_EQ(here.Read("OYEZ.LOG"), logged) << "the log was closed";
    EXPECT_FALSE(h.door.Call.DoorActive);
  }
}

// The link starts before the message, so a remote caller sees it too; the
// two bells sound on the local console only in a local call.
TEST_F(StartupChecksTest, MissingExitInfoIsShownOnBothScreensAndLogged) {
  for (const std::int32_t speed : {2400, 0}) {
    SCOPED_TRACE(speed);
    DoorHarness call;  // a door set up afresh for each call
    DoorDirectory here;
    // The speed in the drop file decides the kind of call: 2400 is a remote caller, 0 a local one.
    WriteDropFile(here.path(), {"THE NIGHT OWL", "ANNE", "JONES", speed});
    if (speed != 0) call.StartRemote();  // puts the caller on the line
    StartAt(here.path(), call);
    const unsigned bells = call.door.console.BellCount();
    const RunEnd end = EndOf(call.door, [&] { RunBothChecks(call.door); });
    EXPECT_EQ(end.code, 0);
    EXPECT_EQ(end.said, "oyez: " + here.path() + "EXITINFO.BBS: No such file or directory\n");
    EXPECT_EQ(call.Row(1), "AN ERROR HAS OCCURED!");
    EXPECT_EQ(call.Row(2), "File Error: EXITINFO.BBS Was Not Found!");
    EXPECT_EQ(call.console.Cell(1, 1).attr, 12);
    EXPECT_EQ(call.console.Cell(1, 2).attr, 15);
    // "File Error: " takes 12 columns, so column 13 is the first letter of the file name, which
    // has its own colour.
    EXPECT_EQ(call.console.Cell(13, 2).attr, 11);
    EXPECT_EQ(call.door.console.BellCount(), bells + (speed == 0 ? 2 : 0));
    EXPECT_EQ(here.Read("OYEZ.LOG"),
              ExpectedHeader() + AbortedLines("Anne Jones", "EXITINFO.BBS", Repeat("-", 78)));
    if (speed != 0) {
      const std::string got = call.CallerReceived();
      // The line is looked up in pieces because the change of colour before the file name can put
      // a code between them.
      const std::size_t error = got.find("\a\aAN ERROR HAS OCCURED!\r\n");
      const std::size_t file = got.find("File Error: ");
      const std::size_t which = got.find("EXITINFO.BBS Was Not Found!\r\n");
      EXPECT_NE(error, std::string::npos) << got;
      // npos is the largest size_t, so the rising order together with the last test proves that
      // all three pieces were found.
      EXPECT_TRUE(error < file && file < which && which != std::string::npos) << got;
    }
  }
}

TEST_F(StartupChecksTest, ExitInfoShorterThanOneRecordStopsTheRunAsAFileFailure) {
  // The two ends of the range that is too short: an empty file and one lacking a single byte.
  for (const std::size_t size : {std::size_t{0}, kExitInfoRecordSize - 1}) {
    SCOPED_TRACE(size);
    DoorDirectory here;
    h.door.console.Reset();
    WriteDropFile(here.path());
    WriteExitInfo(here.path(), "Quill", size);
    StartAt(here.path());
    const RunEnd end = EndOf(h.door, [this] { RunBothChecks(); });
    // Unlike a missing file, which ends the run with code 0, a damaged one must give a code above
    // 0.
    EXPECT_GT(end.code, 0);
    EXPECT_EQ(end.said, "oyez: " + here.path() + "EXITINFO.BBS: shorter than one record (" +
                            std::to_string(size) + " bytes)\n");
    EXPECT_EQ(h.Row(1), "") << "nothing on the screen";
    EXPECT_EQ(here.Read("OYEZ.LOG"), ExpectedHeader()) << "nothing in the log";
  }
}

}  // namespace
