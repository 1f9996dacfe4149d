// oyez-sysop as the sysop runs it, on door directories made from fixture
// messages, alone and beside real doors that read and save meanwhile.
//
// golden/show_centred.txt was written once by this program (run it with
// OYEZ_WRITE_GOLDEN=1) and then read on a terminal and against the cells of
// the message's screen; since then it is compared whole.
#include <fcntl.h>
#include <gd.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e/door_dialogue.h"
#include "e2e/door_process.h"
#include "store/message_history.h"
#include "store/message_store.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Derived from the path the compiler was given for this file, so golden files are read from, and
// with OYEZ_WRITE_GOLDEN written to, the source tree and not the build directory.
const fs::path kSource = fs::path(__FILE__).parent_path();

// The status also stays -1 when the tool could not be started or was killed by a signal, so a test
// that expects 0 or 1 fails then too.
struct ToolRun {
  int status = -1;  // the exit status, or -1 when it did not exit
  std::string out, err;
};

pid_t Spawn(const std::string& dir, const std::vector<std::string>& args, const std::string& out,
            const std::string& err) {
  std::vector<std::string> argv_text{BesideTheDoor("oyez-sysop")};
  if (!dir.empty()) {
    argv_text.push_back("--door-dir");
    argv_text.push_back(dir);
  }
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  std::vector<std::string> env_text{"TZ=UTC", "PATH=/usr/bin:/bin"};
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(&e[0]);
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The tool run to its end in the door directory dir ("" for none given).
ToolRun Sysop(const std::string& dir, const std::vector<std::string>& args) {
  // The process id keeps test programs that run at the same time apart, and the counter keeps the
  // calls within one program apart, so no run overwrites another's output files.
  static std::atomic<int> serial{0};
  const std::string stem = (fs::temp_directory_path() / ("oyez-sysop-" + std::to_string(getpid()) + "-" +
                                                         std::to_string(serial++))).string();
  ToolRun run;
  const pid_t pid = Spawn(dir, args, stem + ".out", stem + ".err");
  int status = 0;
  // The output files are read only after this wait, when the tool can write no more to them.
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  run.out = ReadWhole(stem + ".out");
  run.err = ReadWhole(stem + ".err");
  fs::remove(stem + ".out");
  fs::remove(stem + ".err");
  return run;
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file when
// Put returns. The directory must exist already, because a failed open is not reported here.
void Put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The fixture messages are the golden files of the bulletin tests, so the tool is tried on the
// same bytes that those tests compare.
std::string Golden(const std::string& name) { return ReadWhole((kSource / "../bulletin/golden" / name).string()); }

// A fixture message, by the name of its golden files (hello, centred).
struct Fixture {
  std::string dat, ans, asc;
};
Fixture Message(const std::string& name) { return {Golden(name + ".DAT"), Golden(name + ".ANS"), Golden(name + ".ASC")}; }

// 1999-12-31 12:30:00 UTC, the time the fixture messages show.
void SetTime(const fs::path& path) {
  const std::time_t when = 946643400;
  // The first entry is the access time and the second the modification time; both get the same
  // whole second.
  struct timespec times[2] = {{when, 0}, {when, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

void PutCurrent(const std::string& dir, const Fixture& m) {
  Put(dir + "/OYEZ.DAT", m.dat);
  Put(dir + "/OYEZ.ANS", m.ans);
  Put(dir + "/OYEZ.ASC", m.asc);
  // The time of the record file is what the tests expect back, both in the "saved 1999-12-31
  // 12:30:00" line and as 19991231T123000 in the name of the history set the message is kept
  // under.
  SetTime(dir + "/OYEZ.DAT");
}

// The stem is the set number in six digits, a dash and the time of saving: 000007-19991230T080000
// is set 7, saved 1999-12-30 08:00:00.
void PutHistory(const std::string& dir, const std::string& stem, const Fixture& m) {
  fs::create_directories(dir + "/history");
  Put(dir + "/history/" + stem + ".ANS", m.ans);
  Put(dir + "/history/" + stem + ".ASC", m.asc);
  Put(dir + "/history/" + stem + ".DAT", m.dat);
}

// Every file under the directory with its bytes: what "nothing changed"
// compares.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  // Keyed by path, so a file that was added, removed or renamed makes two snapshots differ as
  // surely as changed bytes do. Directories are not recorded themselves.
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file()) files[entry.path().string()] = ReadWhole(entry.path().string());
  return files;
}

// Each test gets a door directory of its own, removed with everything in it afterwards, so tests
// can leave logs, locks and output files there.
class SysopTool : public ::testing::Test {
 protected:
  SysopTool() : dir(MakeDoorDirectory()) {}
  ~SysopTool() override { fs::remove_all(dir); }
  std::string dir;
};

// --- Showing and listing -------------------------------------------------------------

TEST_F(SysopTool, ShowDrawsTheMessageAsACallerSeesItInColour) {
  PutCurrent(dir, Message("centred"));
  const ToolRun run = Sysop(dir, {"show"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const fs::path golden = kSource / "golden" / "show_centred.txt";
  if (std::getenv("OYEZ_WRITE_GOLDEN")) Put(golden, run.out);
  EXPECT_EQ(run.out, ReadWhole(golden.string()));
  // The same facts on their own: box-drawing glyphs as UTF-8 in the
  // frame's bright blue, the alias in white, the writer and the file time.
  EXPECT_NE(run.out.find("\x1b[0;94;40m\xE2\x94\x80"), std::string::npos);
  EXPECT_NE(run.out.find("\x1b[0;97;40mSir Galahad "), std::string::npos);
  EXPECT_NE(run.out.find("\nthe current message: written by John Smith Suddenly Spurts, signed Sir Galahad\n"
                         "saved 1999-12-31 12:30:00\n"),
            std::string::npos);
}

TEST_F(SysopTool, ShowPlainRawAndAHistorySet) {
  PutCurrent(dir, Message("centred"));
  PutHistory(dir, "000007-19991230T080000", Message("hello"));
  const ToolRun plain = Sysop(dir, {"show", "--plain"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.out.find('\r'), std::string::npos);
  // The rulers of ═ (as UTF-8) run 80 columns with no line end in the
  // file: each on a row of its own, as the door's screen shows them.
  std::string ruler;
  for (int i = 0; i < 80; ++i) ruler += "\xE2\x95\x90";
  EXPECT_EQ(plain.out.substr(0, ruler.size() + 1), ruler + "\n");
  EXPECT_NE(plain.out.find("\n" + ruler + "\nSir Galahad Suddenly Spurts...\n"), std::string::npos) << plain.out;
  const ToolRun raw = Sysop(dir, {"show", "--raw", "7"});
  ASSERT_EQ(raw.status, 0) << raw.err;
  EXPECT_EQ(raw.out, Message("hello").ans);
  const ToolRun set = Sysop(dir, {"show", "7"});
  ASSERT_EQ(set.status, 0) << set.err;
  EXPECT_NE(set.out.find("\nhistory set 7: written by John Smith Quietly Murmurs, signed John Smith\n"
                         "saved 1999-12-30 08:00:00\n"),
            std::string::npos);
}

// A PNG's pixels, row by row, as 0xRRGGBB; empty when it is not a PNG.
struct Picture {
  int width = 0, height = 0;
  std::vector<int> pixels;
  int At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

Picture ReadPicture(const std::string& bytes) {
  Picture picture;
  gdImagePtr image = gdImageCreateFromPngPtr(static_cast<int>(bytes.size()), const_cast<char*>(bytes.data()));
  if (!image) return picture;
  picture.width = gdImageSX(image);
  picture.height = gdImageSY(image);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const int c = gdImageGetPixel(image, x, y);
      picture.pixels.push_back(gdImageRed(image, c) << 16 | gdImageGreen(image, c) << 8 | gdImageBlue(image, c));
    }
  gdImageDestroy(image);
  return picture;
}

// golden/show_centred.png and show_hello.png were written once by this
// test (OYEZ_WRITE_GOLDEN=1) and looked at beside the door's screen;
// they are compared pixel by pixel, not byte by byte.
void ExpectGoldenPicture(const std::string& png, const std::string& name) {
  const fs::path golden = kSource / "golden" / name;
  if (std::getenv("OYEZ_WRITE_GOLDEN")) Put(golden, png);
  const Picture got = ReadPicture(png), want = ReadPicture(ReadWhole(golden.string()));
  ASSERT_GT(want.width, 0) << golden;
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  std::size_t differ = 0;
  for (std::size_t i = 0; i < got.pixels.size(); ++i) differ += got.pixels[i] != want.pixels[i];
  EXPECT_EQ(differ, 0u) << name;
}

TEST_F(SysopTool, ShowPngDrawsTheMessageOrAHistorySetInThePcFont) {
  PutCurrent(dir, Message("centred"));
  PutHistory(dir, "000007-19991230T080000", Message("hello"));
  const std::string file = dir + "/../" + fs::path(dir).filename().string() + ".png";
  const ToolRun run = Sysop(dir, {"show", "--png", file});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Drew the current message, written by John Smith Suddenly Spurts, into " + file + ".\n");
  const std::string png = ReadWhole(file);
  fs::remove(file);
  ExpectGoldenPicture(png, "show_centred.png");
  // Apart from the golden picture: 80 columns of 8 pixels, 16 to a row, the
  // rows the screen uses (17), and the title bar's 79 cells on the third
  // row in the PC's blue.
  const Picture picture = ReadPicture(png);
  EXPECT_EQ(picture.width, 640);
  EXPECT_EQ(picture.height, 17 * 16);
  EXPECT_EQ(picture.At(78 * 8 + 4, 2 * 16 + 8), 0x0000aa);
  EXPECT_EQ(picture.At(79 * 8 + 4, 2 * 16 + 8), 0x000000);

  const ToolRun set = Sysop(dir, {"show", "7", "--png", "-"});
  ASSERT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.err, "oyez-sysop: drew history set 7, written by John Smith Quietly Murmurs\n");
  ExpectGoldenPicture(set.out, "show_hello.png");
  EXPECT_NE(ReadPicture(set.out).pixels, picture.pixels);
}

TEST_F(SysopTool, ListShowsTheCurrentMessageAndTheHistoryNewestFirst) {
  PutCurrent(dir, Message("centred"));
  PutHistory(dir, "000001-19991229T101500", Message("hello"));
  PutHistory(dir, "000002-19991230T080000", Message("centred"));
  const ToolRun run = Sysop(dir, {"list"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "current  1999-12-31 12:30:00  Sir Galahad  Hello\n"
            "2        1999-12-30 08:00:00  Sir Galahad  Hello\n"
            "1        1999-12-29 10:15:00  John Smith  Hello\n");
  // A record file alone is listed by the writer it names.
  fs::remove(dir + "/OYEZ.ANS");
  fs::remove(dir + "/OYEZ.ASC");
  const ToolRun bare = Sysop(dir, {"list"});
  ASSERT_EQ(bare.status, 0) << bare.err;
  EXPECT_EQ(bare.out.substr(0, bare.out.find('\n')),
            "current  1999-12-31 12:30:00  John Smith Suddenly Spurts  Hello");
}

// --- Changing the message --------------------------------------------------------------

bool LogEnds(const std::string& dir, const std::string& text) {
  const std::string log = ReadWhole(dir + "/OYEZ.LOG");
  // The two extra bytes are the CR LF that must close the last line. The size test comes first
  // because a shorter log would make the unsigned subtraction wrap and compare throw.
  return log.size() >= text.size() + 2 && log.compare(log.size() - text.size() - 2, text.size() + 2, text + "\r\n") == 0;
}

TEST_F(SysopTool, RemoveKeepsTheMessageInHistoryAndDoorsFindNone) {
  PutCurrent(dir, Message("hello"));
  const ToolRun run = Sysop(dir, {"remove", "--yes"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "The current message is down; kept as history set 1.\n");
  for (const char* name : {"OYEZ.DAT", "OYEZ.ANS", "OYEZ.ASC", "OYEZ.CMT"}) EXPECT_FALSE(fs::exists(dir + "/" + name));
  // The history was empty, so the set gets number 1; the rest of the name is the time PutCurrent
  // gave OYEZ.DAT.
  const std::string stem = dir + "/history/000001-19991231T123000";
  EXPECT_EQ(ReadWhole(stem + ".DAT"), Message("hello").dat);
  EXPECT_EQ(ReadWhole(stem + ".ANS"), Message("hello").ans);
  EXPECT_EQ(ReadWhole(stem + ".ASC"), Message("hello").asc);
  const std::string log = ReadWhole(dir + "/OYEZ.LOG");
  EXPECT_EQ(log.rfind("-*-*", 0), 0u);  // a new log gets the door's header
  // Finds where the last line starts. The search begins at size - 3, before the closing CR LF at
  // size - 2, and so finds the line end before it. In "a\r\nbc\r\n" (7 bytes) it searches back
  // from 4, finds 1, and adds 2 to reach the b at 3.
  const std::size_t line = log.rfind("\r\n", log.size() - 3) + 2;
  // The time of the run is not known here, so the line's first six characters are taken from the
  // log itself; the next check only wants a colon as the third of them.
  EXPECT_TRUE(LogEnds(dir, log.substr(line, 6) + " - SysOp Removed the Current Message..")) << log;
  EXPECT_EQ(log.substr(line + 2, 1), ":");

  // A real door on the same directory shows that the removal is complete from its side too: asked
  // to read, it must say that there is no message.
  DoorProcess door = StartDoorOnSocket(dir);
  ASSERT_EQ(ToTheMenu(door), "");
  Send(door, "r");
  EXPECT_TRUE(ReadUntil(door, "xist in ")) << door.received;  // "A Message Must Exist in Order to Read One..."
  // The dialogue stops in the middle, so the door is ended by a signal, and WaitForExit collects
  // it before the fixture removes its directory.
  kill(door.pid, SIGTERM);
  WaitForExit(door);
}

TEST_F(SysopTool, RestoreMakesASetCurrentAndKeepsTheOneItReplaces) {
  PutCurrent(dir, Message("centred"));
  // Set 4 is the highest number in the history, so the message that gets replaced must be kept as
  // 5, and the numbers 1 to 3 stay unused.
  PutHistory(dir, "000004-19991229T101500", Message("hello"));
  const ToolRun run = Sysop(dir, {"restore", "4", "--yes"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "History set 4 is the current message; the one it replaced is history set 5.\n");
  EXPECT_EQ(ReadWhole(dir + "/OYEZ.DAT"), Message("hello").dat);
  EXPECT_EQ(ReadWhole(dir + "/OYEZ.ANS"), Message("hello").ans);
  EXPECT_EQ(ReadWhole(dir + "/OYEZ.ASC"), Message("hello").asc);
  EXPECT_EQ(ReadWhole(dir + "/history/000005-19991231T123000.DAT"), Message("centred").dat);
  EXPECT_EQ(ReadWhole(dir + "/history/000004-19991229T101500.DAT"), Message("hello").dat);  // still there
  const std::string log = ReadWhole(dir + "/OYEZ.LOG");
  EXPECT_NE(log.find(" - SysOp Restored Message #4..\r\n"), std::string::npos) << log;
  // The commit record must be gone once a restore is complete; CheckWhole holds every later state
  // to the same rule.
  EXPECT_FALSE(fs::exists(dir + "/OYEZ.CMT"));
}

TEST_F(SysopTool, LogAsUtf8WithTheLastLines) {
  // Byte C4 is the horizontal line of code page 437, which becomes E2 94 80 in UTF-8, and each CR
  // LF becomes a single LF.
  Put(dir + "/OYEZ.LOG", "one\r\ntwo \xC4\xC4\r\nthree\r\n");
  const ToolRun all = Sysop(dir, {"log"});
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(all.out, "one\ntwo \xE2\x94\x80\xE2\x94\x80\nthree\n");
  EXPECT_EQ(Sysop(dir, {"log", "-n", "2"}).out, "two \xE2\x94\x80\xE2\x94\x80\nthree\n");
  // Zero is a valid count and prints nothing; it must not be taken for "no limit".
  EXPECT_EQ(Sysop(dir, {"log", "-n", "0"}).out, "");
}

// What the follower has printed once it holds want, or what it holds after
// five seconds.
std::string SeenBy(const std::string& out, const std::string& want) {
  std::string seen;
  for (int i = 0; i < 100 && seen != want; ++i) {
    usleep(50 * 1000);
    seen = ReadWhole(out);
  }
  return seen;
}

TEST_F(SysopTool, LogFollowsWhatNodesAppendAcrossBothKindsOfRotation) {
  const std::string log = dir + "/OYEZ.LOG";
  Put(log, "one\r\n");
  const std::string out = dir + "/follow.out";
  const pid_t pid = Spawn(dir, {"log", "-f"}, out, dir + "/follow.err");
  ASSERT_GT(pid, 0);
  std::ofstream(log, std::ios::binary | std::ios::app) << "two\r";
  usleep(700 * 1000);
  std::ofstream(log, std::ios::binary | std::ios::app) << "\nthree\r\n";
  EXPECT_EQ(SeenBy(out, "one\ntwo\nthree\n"), "one\ntwo\nthree\n");

  // Renamed: a call in progress writes on into the old file; the next door
  // makes a new one.
  fs::rename(log, log + ".1");
  std::ofstream(log + ".1", std::ios::binary | std::ios::app) << "late\r\n";
  usleep(700 * 1000);
  Put(log, "fresh entry\r\n");
  EXPECT_EQ(SeenBy(out, "one\ntwo\nthree\nlate\nfresh entry\n"), "one\ntwo\nthree\nlate\nfresh entry\n");

  // Copied and truncated: the emptied file is read from its start.
  fs::resize_file(log, 0);
  std::ofstream(log, std::ios::binary | std::ios::app) << "ok\r\n";
  const std::string all = "one\ntwo\nthree\nlate\nfresh entry\nok\n";
  EXPECT_EQ(SeenBy(out, all), all);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(ReadWhole(dir + "/follow.err"), "");
}

// --- Bad input: a clear error, status 1, nothing changed --------------------------------

TEST_F(SysopTool, BadInputChangesNothing) {
  PutCurrent(dir, Message("centred"));
  PutHistory(dir, "000001-19991229T101500", Message("hello"));
  PutHistory(dir, "000002-19991230T080000", Message("hello"));
  // Set 2 loses one screen, which makes it the incomplete set that the cases below try to restore
  // and to show.
  fs::remove(dir + "/history/000002-19991230T080000.ANS");
  Put(dir + "/OYEZ.LOG", "the log\r\n");
  const struct {
    std::vector<std::string> args;
    std::string door_dir;
    std::string error;
  } cases[] = {
      {{"restore", "9", "--yes"}, dir, "oyez-sysop: no history set 9 (see oyez-sysop list)\n"},
      {{"show", "9"}, dir, "oyez-sysop: no history set 9 (see oyez-sysop list)\n"},
      {{"restore", "x1", "--yes"}, dir, "oyez-sysop: restore: \"x1\" is not a history set number\n"},
      {{"show", "-3"}, dir, "oyez-sysop: unknown option -3 (see oyez-sysop --help)\n"},
      {{"restore", "--yes"}, dir, "oyez-sysop: restore needs the number of a history set (see oyez-sysop list)\n"},
      {{"list"}, dir + "/missing", "oyez-sysop: " + dir + "/missing: No such file or directory\n"},
      {{"restore", "2", "--yes"}, dir,
       "oyez-sysop: history set 2 is incomplete: history/000002-19991230T080000.ANS is missing\n"},
      {{"show", "2"}, dir, "oyez-sysop: history set 2 is incomplete: history/000002-19991230T080000.ANS is missing\n"},
      {{"frobnicate"}, dir, "oyez-sysop: unknown command \"frobnicate\" (see oyez-sysop --help)\n"},
      {{"list", "--yes"}, dir, "oyez-sysop: --yes goes with remove and restore\n"},
      {{"log", "-n", "many"}, dir, "oyez-sysop: -n: \"many\" is not a number of lines\n"},
      {{}, dir, "oyez-sysop: no command given (see oyez-sysop --help)\n"},
  };
  // One snapshot before and one after cover all the cases, since none of them may change anything
  // for the next.
  const auto before = Snapshot(dir);
  for (const auto& c : cases) {
    const ToolRun run = Sysop(c.door_dir, c.args);
    EXPECT_EQ(run.status, 1) << c.error;
    EXPECT_EQ(run.err, c.error);
    EXPECT_EQ(run.out, "") << c.error;
  }
  auto after = Snapshot(dir);
  after.erase(dir + "/OYEZ.LCK");  // the lock file is made by any look at the message
  EXPECT_EQ(after, before);
}

TEST_F(SysopTool, NoMessageToRemoveAndAReadOnlyDirectory) {
  ToolRun run = Sysop(dir, {"remove", "--yes"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "oyez-sysop: there is no current message to remove\n");
  if (geteuid() == 0) return;  // root writes anywhere
  PutCurrent(dir, Message("hello"));
  PutHistory(dir, "000001-19991229T101500", Message("centred"));
  // Taken before the directory is closed to writing, and compared after it is open again. The
  // history directory below keeps its own permissions, so a tool that began its work there would
  // leave a trace in the second snapshot.
  const auto before = Snapshot(dir);
  chmod(dir.c_str(), 0555);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"remove", "--yes"}, std::vector<std::string>{"restore", "1", "--yes"}}) {
    run = Sysop(dir, args);
    EXPECT_EQ(run.status, 1) << args[0];
    EXPECT_EQ(run.err, "oyez-sysop: " + dir + ": Permission denied; nothing changed\n");
  }
  // Without write permission the fixture could not remove the files in the directory when the test
  // ends.
  chmod(dir.c_str(), 0755);
  EXPECT_EQ(Snapshot(dir), before);
}

TEST_F(SysopTool, ALockHeldLongerThanTenSecondsIsAFailure) {
  PutCurrent(dir, Message("hello"));
  PutHistory(dir, "000001-19991229T101500", Message("centred"));
  // This process holds the lock as a reader until the end of the test. Removing needs the lock for
  // itself alone, so the tool has to wait and then give up.
  MessageStoreHold other({dir + "/OYEZ.LCK", dir + "/OYEZ.CMT", dir + "/OYEZ.DAT", {dir + "/OYEZ.ANS", dir + "/OYEZ.ASC"}});
  ASSERT_EQ(other.TryRead(), LockTry::kHeld);
  // Taken once the lock is held, so OYEZ.LCK is already in it and need not be left out of the
  // comparison as in BadInputChangesNothing.
  const auto before = Snapshot(dir);
  const auto start = std::chrono::steady_clock::now();
  const ToolRun run = Sysop(dir, {"remove", "--yes"});
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "oyez-sysop: OYEZ.LCK: held by another process for 10 seconds; nothing changed\n");
  // Only the lower limit is checked, since a busy machine may take any time longer. The steady
  // clock is not moved by changes to the system time.
  EXPECT_GE(took, std::chrono::seconds(10));
  EXPECT_EQ(Snapshot(dir), before);
}

// --- Beside running doors -----------------------------------------------------------------

MessageSet SetIn(const std::string& dir) {
  // The order of the screens matters: CheckWhole reads others[0] of a history set as the .ANS file
  // and others[1] as the .ASC file.
  return {dir + "/OYEZ.LCK", dir + "/OYEZ.CMT", dir + "/OYEZ.DAT", {dir + "/OYEZ.ANS", dir + "/OYEZ.ASC"}};
}

std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find("\r\n", start);
    // A last line without CR LF still counts, and setting end to the size makes the loop stop
    // after it. Text that does end in CR LF yields no empty line at the end, so "a\r\nb" and
    // "a\r\nb\r\n" both give a and b.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// "" when the three files are one message: the record file's first message
// line and its two emotion words are those of both screens.
std::string OneMessage(const std::string& what, const std::string& dat, const std::string& ans,
                       const std::string& asc) {
  const std::vector<std::string> lines = CrLfLines(dat);
  if (lines.size() < 3 || ans.empty() || asc.empty()) return what + ": a file is empty or short";
  const std::string head = lines[0];
  const std::size_t verb = head.rfind(' ');
  // Finds the space before the last but one word, so "John Smith Quietly Murmurs" gives "Quietly
  // Murmurs". A verb of 0 is ruled out because verb - 1 would wrap and search the whole line from
  // its end.
  const std::size_t adverb = verb == std::string::npos || verb == 0 ? std::string::npos : head.rfind(' ', verb - 1);
  if (adverb == std::string::npos) return what + ": no emotions in " + head;
  const std::string emotions = head.substr(adverb + 1);
  // Leading spaces are dropped so that only the text itself is compared with the screens. The line
  // must hold something besides spaces, as substr throws when given npos.
  const std::string line = lines[2].substr(lines[2].find_first_not_of(' '));
  if (ans.find(emotions) == std::string::npos || asc.find(emotions) == std::string::npos)
    return what + ": the screens are not of " + head;
  // The CR LF belongs to what is searched for, so the text must also end its line on the screen; a
  // longer line that merely begins with it does not match.
  if (ans.find(line + "\r\n") == std::string::npos || asc.find(line + "\r\n") == std::string::npos)
    return what + ": the screens do not hold " + line;
  return "";
}

// What a door would see now: the current message and every history set,
// each whole, looked at under the shared lock. "" when all is well.
std::string CheckWhole(const std::string& dir) {
  // Tries again each millisecond while the lock is busy, with no limit. The hold lasts until the
  // function returns, so no door can save between the reading of one file and the next.
  MessageStoreHold hold(SetIn(dir));
  while (hold.TryRead() == LockTry::kBusy) usleep(1000);
  // Whoever holds the lock must never see a commit record: a save still under way would have kept
  // the lock, and one that was cut short must have been settled when the lock was taken.
  if (fs::exists(dir + "/OYEZ.CMT")) return "a commit record under the lock";
  if (fs::exists(dir + "/OYEZ.DAT")) {
    const std::string bad = OneMessage("current", ReadWhole(dir + "/OYEZ.DAT"), ReadWhole(dir + "/OYEZ.ANS"),
                                       ReadWhole(dir + "/OYEZ.ASC"));
    if (!bad.empty()) return bad;
  }
  for (const HistorySet& h : HistoryList(dir + "/history", hold.set())) {
    if (!h.missing.empty()) return "history set " + h.stem + " is partial: " + h.missing;
    const std::string bad = OneMessage(h.stem, ReadWhole(h.record), ReadWhole(h.others[0]), ReadWhole(h.others[1]));
    if (!bad.empty()) return bad;
  }
  return "";
}

// HistoryList gives the newest set first, and 0 stands for an empty history. The lock is not
// taken, so a door may add a newer set before the number is used.
long NewestSet(const std::string& dir) {
  const std::vector<HistorySet> sets = HistoryList(dir + "/history", SetIn(dir));
  return sets.empty() ? 0 : sets.front().number;
}

int Rounds() {
  const char* text = std::getenv("OYEZ_NODE_ROUNDS");
  // atoi gives 0 for text that is no number, so unset, unreadable, zero and negative values all
  // end in the default of 4.
  const int rounds = text ? std::atoi(text) : 0;
  return rounds > 0 ? rounds : 4;
}

// 8 doors write and read in a loop while the sysop takes the message down
// and brings the newest kept one back, again and again: after every step
// of the sysop the message and every history set are whole, and no door is
// turned away.
TEST(SysopBesideDoors, RemoveAndRestoreWhileEightDoorsReadAndSave) {
  constexpr int kNodes = 8;
  const int rounds = Rounds();
  const std::string dir = MakeDoorDirectory();
  PutCurrent(dir, Message("hello"));
  // Each thread writes only its own element and the test reads them after the joins, so the vector
  // needs no lock.
  std::vector<std::string> failures(kNodes);
  std::atomic<int> running{kNodes};
  std::vector<std::thread> nodes;
  for (int n = 0; n < kNodes; ++n) {
    // The node number is captured by value because the loop goes on changing n while the threads
    // start.
    nodes.emplace_back([&, n] {
      DoorProcess door = StartDoorOnSocket(dir);
      std::string failed = ToTheMenu(door);
      for (int r = 0; r < rounds && failed.empty(); ++r)
        failed = WriteAndRead(door, "Node " + std::to_string(n) + " round " + std::to_string(r));
      if (failed.empty()) {
        Send(door, "q");
        if (!AnswerWhen(door, "Press *ANY* Key to Quit: ", "x")) failed = "quit";
      }
      const int status = WaitForExit(door, 60);
      if (failed.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) failed = "exit " + std::to_string(status);
      failures[n] = failed;
      // Counted down last, after the door has exited and its result is stored, so the sysop's loop
      // below runs for as long as any door does.
      --running;
    });
  }
  std::vector<std::string> problems;
  int steps = 0;
  // Five problems are enough to show a fault; going on would only repeat them until the doors
  // finish.
  while (running > 0 && problems.size() < 5) {
    const ToolRun removed = Sysop(dir, {"remove", "--yes"});
    if (removed.status != 0) problems.push_back("remove: " + removed.err);
    std::string bad = CheckWhole(dir);
    if (!bad.empty()) problems.push_back("after remove: " + bad);
    // The remove just before has kept at least one set, so there is one to bring back. It may be a
    // message a door has saved since, which is fine: any whole message will do.
    const ToolRun restored = Sysop(dir, {"restore", std::to_string(NewestSet(dir)), "--yes"});
    if (restored.status != 0) problems.push_back("restore: " + restored.err);
    bad = CheckWhole(dir);
    if (!bad.empty()) problems.push_back("after restore: " + bad);
    steps += 2;
  }
  // The joins must come before the failures are read and the directory is removed, and destroying
  // a thread that was not joined would end the program.
  for (std::thread& t : nodes) t.join();
  for (int n = 0; n < kNodes; ++n) EXPECT_EQ(failures[n], "") << "node " << n;
  EXPECT_EQ(problems, std::vector<std::string>{});
  // Two full turns of remove and restore at least; with fewer, the doors were done too soon for
  // the test to show anything.
  EXPECT_GE(steps, 4);
  EXPECT_EQ(CheckWhole(dir), "");
  fs::remove_all(dir);
}

// oyez-sysop restore killed at random moments: whoever takes the lock next
// finds the old message whole or the new one whole, and every history set
// whole; a keeping that was cut short leaves nothing that the next one does
// not clear away.
TEST(SysopKilled, RestoreKilledAtRandomMomentsLeavesOneWholeMessage) {
  const int rounds = std::max(200, Rounds());
  const std::string dir = MakeDoorDirectory();
  const Fixture hello = Message("hello"), centred = Message("centred");
  PutCurrent(dir, hello);
  PutHistory(dir, "000001-19991229T101500", hello);
  PutHistory(dir, "000002-19991230T080000", centred);
  // All three files must match, so a mixture of old and new files is neither hello nor centred and
  // fails the check in the loop.
  auto is = [&](const Fixture& m) {
    return ReadWhole(dir + "/OYEZ.DAT") == m.dat && ReadWhole(dir + "/OYEZ.ANS") == m.ans &&
           ReadWhole(dir + "/OYEZ.ASC") == m.asc;
  };
  // How long a whole restore takes here: the kills fall within it.
  auto start = std::chrono::steady_clock::now();
  // This timed run also makes centred the current message, so the first round goes back to hello.
  ASSERT_EQ(Sysop(dir, {"restore", "2", "--yes"}).status, 0);
  const long whole_us = std::max<long>(
      1000, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
  std::mt19937 random(std::random_device{}());
  int finished = 0;
  for (int round = 0; round < rounds; ++round) {
    // Each round restores the message that is not current, set 2 over hello and set 1 over
    // centred, so a completed restore can always be told from one that did nothing.
    const bool was_hello = is(hello);
    const pid_t pid = Spawn(dir, {"restore", was_hello ? "2" : "1", "--yes"}, dir + "/kill.out", dir + "/kill.err");
    ASSERT_GT(pid, 0);
    // The wait reaches a quarter past the measured time: for 8000 us it is 0 to 10000, so kills
    // can fall anywhere in the run and some rounds can finish.
    usleep(std::uniform_int_distribution<long>(0, whole_us * 5 / 4)(random));
    // SIGKILL cannot be caught, so the tool gets no chance to tidy up. If it has exited already,
    // its process id stays reserved until the waitpid below, and the signal can hit no other
    // process.
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) ++finished;
    {
      MessageStoreHold next(SetIn(dir));  // as the next door or tool would
      // The first try must succeed, since the lock of a killed process goes with it. The block
      // ends the hold before the files are checked, because CheckWhole takes a hold of its own.
      ASSERT_EQ(next.TryWrite(), LockTry::kHeld);
    }
    ASSERT_TRUE(is(hello) || is(centred)) << "round " << round;
    // A tool that exited by itself must have finished the change; one that was killed may have
    // left either message.
    ASSERT_TRUE(WIFSIGNALED(status) || is(was_hello ? centred : hello)) << "round " << round;
    ASSERT_EQ(CheckWhole(dir), "") << "round " << round;
  }
  // Some rounds ran to the end, most were cut short somewhere.
  EXPECT_LT(finished, rounds);
  // One undisturbed restore keeps a message again and so has to clear away what the cut-short ones
  // left; only then must the history directory be tidy.
  ASSERT_EQ(Sysop(dir, {"restore", "1", "--yes"}).status, 0);
  for (const auto& entry : fs::directory_iterator(dir + "/history")) {
    const std::string name = entry.path().filename().string();
    EXPECT_NE(name[0], '.') << name;  // no temporary file
    const std::string stem = entry.path().string().substr(0, entry.path().string().rfind('.'));
    EXPECT_TRUE(fs::exists(stem + ".DAT")) << name;  // nothing without its record file
  }
  EXPECT_TRUE(is(hello));
  fs::remove_all(dir);
}

}  // namespace
