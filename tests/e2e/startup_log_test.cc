// The real door started as a BBS starts it: what it leaves in OYEZ.LOG and
// how it refuses a call it cannot run.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/door_process.h"

namespace {

// A file that is missing or cannot be opened yields an empty string, which lets a test poll for a
// log that does not exist yet.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Splits at CR LF and drops the separators. "a\r\nb\r\n" gives two lines and leaves at on 6, the
// size of the text. An unfinished tail is not returned, but it fails the check below.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  EXPECT_EQ(at, text.size()) << "every line ends with CR LF";
  return lines;
}

const std::string kTime = R"(\d\d:\d\d[ap])";
const std::string kDate = R"(\d\d-\d\d-\d{4})";

// An ASSERT here leaves only this helper, so the callers check the exact number of lines
// themselves before they index past the header.
void ExpectHeader(const std::vector<std::string>& lines) {
  ASSERT_GE(lines.size(), 6u);
  std::string pattern;
  // 39 pairs make 78 characters, the same width as the rule built below.
  for (int i = 0; i < 39; ++i) pattern += "-*";
  EXPECT_EQ(lines[0], pattern);
  EXPECT_EQ(lines[1].rfind("    OYEZ.LOG * Activity log for OYEZ * ", 0), 0u) << lines[1];
  EXPECT_TRUE(std::regex_match(lines[2], std::regex("             This log newly created on: " + kDate +
                                                    " at " + kTime + R"(\.\.)")))
      << lines[2];
  EXPECT_EQ(lines[3], pattern);
  std::string rule;
  for (int i = 0; i < 78; ++i) rule += "\xC4";
  EXPECT_EQ(lines[4], rule);
  EXPECT_EQ(lines[5], "");
}

// The pattern has to cover the whole line, so extra text at either end fails, and a literal star
// or dot needs escaping.
bool Matches(const std::string& line, const std::string& pattern) {
  return std::regex_match(line, std::regex(pattern));
}

// Starts the door in dir with the given first parameter and standard input
// from /dev/null; its standard error goes to *err_fd.
pid_t StartDoor(const std::string& dir, const std::string& prefix, int* err_fd) {
  int err[2];
  if (pipe(err) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(err[1], 2);
    // Closes the pipe's original descriptors and whatever the test had open, leaving the door only
    // 0, 1 and 2.
    for (int fd = 3; fd < 256; ++fd) close(fd);
    // Changing directory in the child leaves the test's own working directory alone. _exit skips
    // the exit handlers and stdio buffers copied from the test process.
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("RA", "/bbs", 1);
    // OYEZ_BINARY should be an absolute path: execl does not search PATH, and a relative one would
    // be resolved inside dir.
    const char* binary = getenv("OYEZ_BINARY");
    if (!binary) binary = "oyez";
    execl(binary, binary, prefix.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // While the parent kept this write end open, Drain would never see the end of the stream.
  close(err[1]);
  *err_fd = err[0];
  return pid;
}

// Reads until every write end is closed, then closes fd, so it can be called once per descriptor.
// The tests that compare the text wait for the door first, so that text must fit in the pipe's
// buffer.
std::string Drain(int fd) {
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  close(fd);
  return out;
}

// Removes a door directory when the test ends.
struct Cleanup {
  std::string dir;
  ~Cleanup() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

void SleepMs(int ms) {
  // The nanosecond part must stay below one second: 1500 ms becomes 1 s and 500000000 ns.
  const timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}

// A remote caller who goes straight back to the BBS.
void QuitAtOnce(const std::string& dir) {
  DoorProcess door = StartDoorOnSocket(dir);
  ASSERT_TRUE(ReadUntil(door, "\x1b[6n")) << "no detection query";
  // The cursor position report an ANSI terminal sends for the query above, here row 12, column 40.
  Send(door, "\x1b[12;40R");
  ASSERT_TRUE(ReadUntil(door, "tO cOnTinUe")) << "no title screen";
  Send(door, " ");
  ASSERT_TRUE(ReadUntil(door, "Your Command")) << door.received;
  // Waited for separately because colour codes stand between the prompt's words and its closing
  // bracket.
  ASSERT_TRUE(ReadUntil(door, "]: "));
  Send(door, "q");
  ASSERT_TRUE(ReadUntil(door, "Press *ANY* Key to Quit: "));
  Send(door, "x");
  const int status = WaitForExit(door);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(StartupLog, TwoRemoteCallsShareOneHeader) {
  const std::string dir = MakeDoorDirectory(2400);
  const Cleanup cleanup{dir};
  QuitAtOnce(dir);
  QuitAtOnce(dir);
  const std::vector<std::string> lines = LinesOf(ReadAll(dir + "/OYEZ.LOG"));
  ExpectHeader(lines);
  // Six header lines and three for each of the two calls; a second header would raise the count.
  ASSERT_EQ(lines.size(), 12u);
  for (std::size_t run = 6; run < 12; run += 3) {
    EXPECT_TRUE(Matches(lines[run], kTime + " - OYEZ \\* Fired Up by John Smith at 2400 BPS at " + kTime +
                                        " on " + kDate + "\\.\\."))
        << lines[run];
    EXPECT_TRUE(Matches(lines[run + 1], kTime + " - John Smith has Quit OYEZ & Returned to the BBS"))
        << lines[run + 1];
    EXPECT_EQ(lines[run + 2], lines[4]) << "a line of 78 \xC4 closes the run";
  }
}

TEST(StartupLog, LocalCallLogsTheLocalFormWithoutATime) {
  const std::string dir = MakeDoorDirectory(0);
  const Cleanup cleanup{dir};
  int err_fd = -1;
  const pid_t pid = StartDoor(dir, dir + "/", &err_fd);
  ASSERT_GT(pid, 0);
  std::string log;
  // Polls for at most about 10 seconds (500 times 20 ms). The copy in log is taken before the
  // signal, so nothing the door writes while ending is counted below.
  for (int i = 0; i < 500 && log.find("LOCAL MODE") == std::string::npos; ++i) {
    SleepMs(20);
    log = ReadAll(dir + "/OYEZ.LOG");
  }
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  Drain(err_fd);
  const std::vector<std::string> lines = LinesOf(log);
  ExpectHeader(lines);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_TRUE(Matches(lines[6], "OYEZ \\* Fired Up by John Smith in LOCAL MODE at " + kTime + " on " + kDate))
      << lines[6];
}

// The prefix is used exactly as given: without its trailing slash neither
// file is found. The refusal is orderly (exit code 0), names the file and
// hints at the slash.
TEST(StartupLog, PrefixWithoutItsSlashIsRefusedAndLogged) {
  const std::string dir = MakeDoorDirectory(2400);
  const Cleanup cleanup{dir};
  int err_fd = -1;
  // With no slash the names run together: for a dir of /tmp/x the door looks for
  // /tmp/xDORINFO1.DEF.
  const pid_t pid = StartDoor(dir, dir, &err_fd);
  ASSERT_GT(pid, 0);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Drain(err_fd),
            "oyez: " + dir + "DORINFO1.DEF: No such file or directory (did you mean " + dir + "/ ?)\n");
  const std::vector<std::string> lines = LinesOf(ReadAll(dir + "/OYEZ.LOG"));
  ExpectHeader(lines);
  // Six header lines, three lines about the refusal and the closing rule.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_TRUE(Matches(lines[6], kTime + " - Someone Entered OYEZ but\\.\\.")) << lines[6];
  EXPECT_TRUE(Matches(lines[7], kTime + " - DORINFO1.DEF Was NOT Found!")) << lines[7];
  EXPECT_TRUE(Matches(lines[8], kTime + " - OYEZ Aborted! ")) << lines[8];
  EXPECT_EQ(lines[9], lines[4]);
}

// A log that cannot take its header (the file size limit stands in for a
// full disk): the run stops with the file and the reason named and a
// non-zero exit code, before anything is shown to the caller. A link in
// the log's place is refused the same way, and nothing is written through it.
TEST(StartupLog, LogThatCannotBeWrittenStopsTheRun) {
  const std::string dir = MakeDoorDirectory(2400);
  const Cleanup cleanup{dir};
  int err_fd = -1;
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  const rlimit cap{10, before.rlim_max};
  signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &cap);  // the door started now inherits it
  const pid_t pid = StartDoor(dir, dir + "/", &err_fd);
  setrlimit(RLIMIT_FSIZE, &before);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
  EXPECT_EQ(Drain(err_fd), "oyez: OYEZ.LOG: File too large\n");

  unlink((dir + "/OYEZ.LOG").c_str());
  ASSERT_EQ(symlink("/dev/full", (dir + "/OYEZ.LOG").c_str()), 0);
  const pid_t linked = StartDoor(dir, dir + "/", &err_fd);
  waitpid(linked, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
  EXPECT_EQ(Drain(err_fd), "oyez: OYEZ.LOG: a symbolic link, not followed\n");
}

}  // namespace
