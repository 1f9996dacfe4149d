#include "bulletin/activity_log.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "control/log_test_support.h"
#include "host/host.h"
#include "support/door_directory.h"
#include "support/door_harness.h"
#include "support/own_host.h"

namespace {

namespace fs = std::filesystem;

class ActivityLogTest : public ::testing::Test {
 protected:
  void TearDown() override { log.CloseLog(); }

  DoorHarness door;
  DoorDirectory dir;
  ActivityLog log;
};

// A forked child's end: its exit status and what it wrote on standard error.
struct ChildEnd {
  int status = -1;
  std::string said;
  bool ExitedNonZero() const { return WIFEXITED(status) && WEXITSTATUS(status) != 0; }
};

// The end of the call that a child threw, as the main program ends it.
[[noreturn]] void ChildExit(const CallEnded& end) {
  OwnHost own;
  own.host.Finish(own.line, end);
  _exit(end.exit_code);
}

// Runs body in a child process that ends as the door does.
template <typename Body>
ChildEnd InChild(Body body) {
  int err[2];
  if (pipe(err) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(err[0]);
    dup2(err[1], 2);
    try {
      body();
    } catch (const CallEnded& end) {
      ChildExit(end);
    }
    _exit(0);
  }
  close(err[1]);
  ChildEnd end;
  char buf[512];
  for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) end.said.append(buf, static_cast<std::size_t>(n));
  close(err[0]);
  waitpid(pid, &end.status, 0);
  return end;
}

TEST_F(ActivityLogTest, NewLogGetsItsHeaderOnceAndLaterRunsAppend) {
  log.OpenLog();
  log.LogLine("OYEZ * Fired Up by John Smith in LOCAL MODE at 09:05a on 03-07-1994");
  log.CloseLog();
  door.clock.SetLocal(1994, 3, 8, 13, 30);
  log.OpenLog();
  log.OpenLog();  // opened once more before the start-up line: still no header
  log.LogLine("01:30p - second run");
  log.CloseLog();
  EXPECT_EQ(dir.Read("OYEZ.LOG"),
            ExpectedHeader() + "OYEZ * Fired Up by John Smith in LOCAL MODE at 09:05a on 03-07-1994\r\n" +
                "01:30p - second run\r\n");
}

// A log whose owner goes without closing it (a call ended by a watchdog)
// keeps every line it wrote, and its descriptor is let go.
TEST_F(ActivityLogTest, LogLetGoOpenKeepsItsLinesAndFreesItsDescriptor) {
  const auto open_files = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
  };
  const auto before = open_files();
  {
    ActivityLog left_open;
    left_open.OpenLog();
    left_open.LogLine("09:05a - the last line");
    EXPECT_EQ(open_files(), before + 1);
  }
  EXPECT_EQ(open_files(), before);
  EXPECT_EQ(dir.Read("OYEZ.LOG"), ExpectedHeader() + "09:05a - the last line\r\n");
}

TEST_F(ActivityLogTest, ExistingLogIsAppendedToAsItStands) {
  // The last line of the earlier run may lack its line end; an existing log
  // in small letters is the same log.
  for (const char* name : {"OYEZ.LOG", "oyez.log"}) {
    SCOPED_TRACE(name);
    DoorDirectory here;
    here.Write(name, "an earlier line\r\nno line end");
    log.OpenLog();
    log.LogLine("09:05a - new line");
    log.CloseLog();
    EXPECT_EQ(here.Read(name), "an earlier line\r\nno line end09:05a - new line\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(here.path()), fs::directory_iterator()), 1)
        << "no second log beside it";
  }
}

TEST_F(ActivityLogTest, LogThatCannotBeOpenedOrWrittenEndsTheRunNamingIt) {
  struct Case {
    const char* what;
    void (*make)();
    const char* reason;
  };
  const Case cases[] = {
      {"a directory", [] { fs::create_directory("OYEZ.LOG"); }, "Is a directory"},
      {"a link to a file elsewhere", [] { fs::create_symlink("gone/OYEZ.LOG", "OYEZ.LOG"); },
       "a symbolic link, not followed"},
      {"a link to a device", [] { fs::create_symlink("/dev/full", "OYEZ.LOG"); }, "a symbolic link, not followed"},
      {"a FIFO", [] { mkfifo("OYEZ.LOG", 0666); }, "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorDirectory here;
    c.make();
    const RunEnd end = EndOf(door.door, [this] {
      log.OpenLog();
      log.LogLine("09:05a - a line");
    });
    EXPECT_GT(end.code, 0);
    EXPECT_EQ(end.said, std::string("oyez: OYEZ.LOG: ") + c.reason + "\n");
  }
}

TEST_F(ActivityLogTest, LogCannotBeCreatedInReadOnlyDirectory) {
  chmod(dir.path().c_str(), 0555);
  const ChildEnd end = InChild([this] {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
    log.OpenLog();
  });
  chmod(dir.path().c_str(), 0755);
  EXPECT_TRUE(end.ExitedNonZero()) << end.status;
  EXPECT_EQ(end.said, "oyez: OYEZ.LOG: Permission denied\n");
  EXPECT_FALSE(dir.Has("OYEZ.LOG"));
}

// A disk that fills up part-way through a write: the file size limit cuts
// the write short, as a full file system does.
TEST_F(ActivityLogTest, WriteThatFailsPartWayLeavesNothingOfItInTheLog) {
  log.OpenLog();
  log.LogLine("09:05a - a whole line");
  log.CloseLog();
  const std::string before = dir.Read("OYEZ.LOG");
  const ChildEnd line_end = InChild([&] {
    log.OpenLog();
    signal(SIGXFSZ, SIG_IGN);
    const rlim_t limit = before.size() + 10;
    const rlimit cap{limit, limit};
    setrlimit(RLIMIT_FSIZE, &cap);
    log.LogLine("09:05a - " + std::string(100, 'x'));
  });
  EXPECT_TRUE(line_end.ExitedNonZero());
  EXPECT_EQ(line_end.said, "oyez: OYEZ.LOG: File too large\n");
  EXPECT_EQ(dir.Read("OYEZ.LOG"), before);

  // The header of a new log either goes in whole or not at all; an empty log
  // left behind gets it on the next run.
  DoorDirectory fresh;
  const ChildEnd header_end = InChild([this] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit cap{100, 100};
    setrlimit(RLIMIT_FSIZE, &cap);
    log.OpenLog();
  });
  EXPECT_TRUE(header_end.ExitedNonZero());
  EXPECT_EQ(fresh.Read("OYEZ.LOG"), "");
  log.OpenLog();
  log.CloseLog();
  EXPECT_EQ(fresh.Read("OYEZ.LOG"), ExpectedHeader());
}

std::string NodeLine(int node, int number) {
  return "09:05a - node " + std::to_string(node) + " line " + std::to_string(number) + " " +
         std::string(300, static_cast<char>('a' + node));
}

// Eight nodes start at the same instant on a log that does not exist yet.
TEST_F(ActivityLogTest, EightNodesAtOnceMakeOneHeaderAndWholeLines) {
  constexpr int kNodes = 8, kLines = 40, kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    DoorDirectory here;
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> nodes;
    for (int node = 0; node < kNodes; ++node) {
      const pid_t pid = fork();
      if (pid == 0) {
        close(gate[1]);
        char byte;
        while (read(gate[0], &byte, 1) > 0) {
        }
        try {
          log.OpenLog();
          for (int i = 0; i < kLines; ++i) log.LogLine(NodeLine(node, i));
          log.CloseLog();
        } catch (const CallEnded& end) {
          ChildExit(end);
        }
        _exit(0);
      }
      nodes.push_back(pid);
    }
    close(gate[0]);
    close(gate[1]);  // all nodes go
    for (pid_t pid : nodes) {
      int status = -1;
      waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string text = here.Read("OYEZ.LOG");
    const std::string header = ExpectedHeader();
    ASSERT_EQ(text.compare(0, header.size(), header), 0) << "the text begins with its header";
    std::map<std::string, int> seen;
    std::size_t at = header.size();
    while (at < text.size()) {
      const std::size_t end = text.find("\r\n", at);
      ASSERT_NE(end, std::string::npos) << "a line without its end";
      ++seen[text.substr(at, end - at)];
      at = end + 2;
    }
    std::map<std::string, int> expected;
    for (int node = 0; node < kNodes; ++node)
      for (int i = 0; i < kLines; ++i) expected[NodeLine(node, i)] = 1;
    EXPECT_TRUE(seen == expected) << "every line whole and once, no second header";
  }
}

}  // namespace
