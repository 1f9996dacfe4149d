// The current message replaced as one: by writers that are killed at any
// point, by several writers at once, with readers looking on, and on a disk
// that fills up.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/message_store.h"
#include "support/temp_dir.h"

namespace {

constexpr int kNone = -1;     // no OYEZ.DAT: no message
constexpr int kDamaged = -2;  // files that are not one whole message

// The three files of message id. Their sizes differ from one id to the
// next, so that a file cut short or left from another message shows.
std::string Content(const char* kind, int id) {
  std::string text = std::string(kind) + " " + std::to_string(id) + "\r\n";
  text += std::string(static_cast<std::size_t>(100 + (id % 7) * 300), static_cast<char>('a' + id % 26));
  return text + "\r\nend of " + kind + "\r\n";
}

void Save(int id) {
  MessageStoreReplace("OYEZ.LCK", {"OYEZ.DAT", Content("DAT", id)},
                      {{"OYEZ.ANS", Content("ANS", id)}, {"OYEZ.ASC", Content("ASC", id)}});
}

bool ReadFile(const char* name, std::string& out) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

// The id of the message the directory holds, kNone or kDamaged.
int State() {
  std::string dat, ans, asc;
  if (!ReadFile("OYEZ.DAT", dat)) return kNone;
  if (dat.compare(0, 4, "DAT ") != 0) return kDamaged;
  const int id = std::atoi(dat.c_str() + 4);
  const bool whole = dat == Content("DAT", id) && ReadFile("OYEZ.ANS", ans) && ans == Content("ANS", id) &&
                     ReadFile("OYEZ.ASC", asc) && asc == Content("ASC", id);
  return whole ? id : kDamaged;
}

int TempFiles() {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    n += entry.path().filename().string().rfind(".OYEZ.", 0) == 0;
  return n;
}

std::set<std::string> Names() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.insert(entry.path().filename());
  return names;
}

// The child's exit status; a child that does not end in time is killed
// and the test fails.
int WaitChild(pid_t pid, double seconds = 20) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "a child process hung";
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return status;
}

template <typename Body>
pid_t Fork(Body body) {
  const pid_t pid = fork();
  if (pid == 0) {
    body();
    _exit(0);
  }
  return pid;
}

class MessageStore : public ::testing::Test {
 protected:
  MessageStore() : old_dir_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.path()); }
  ~MessageStore() override {
    MessageStoreSetStepHook(nullptr);
    std::filesystem::current_path(old_dir_);
  }

 private:
  TempDir dir_;
  std::filesystem::path old_dir_;
};

TEST_F(MessageStore, ReplacesTheWholeSetAndLeavesNoTrace) {
  Save(6);  // the longest content
  EXPECT_EQ(State(), 6);
  Save(7);  // the shortest
  EXPECT_EQ(State(), 7);
  EXPECT_EQ(Names(), (std::set<std::string>{"OYEZ.ANS", "OYEZ.ASC", "OYEZ.DAT", "OYEZ.LCK"}));
}

TEST_F(MessageStore, RemovesWhatAStoppedWriterLeftAndRecordFilesInOtherCapitals) {
  for (const char* name : {".OYEZ.ANS.new-1f-0000abcd", ".OYEZ.DAT.new-22-00000001", "oyez.dat", ".profile",
                           "OYEZ.MSG", ".OYEZ.ANS.old"})
    std::ofstream(name) << "x";
  Save(3);
  EXPECT_EQ(State(), 3);
  EXPECT_EQ(Names(), (std::set<std::string>{".OYEZ.ANS.old", ".profile", "OYEZ.ANS", "OYEZ.ASC", "OYEZ.DAT",
                                            "OYEZ.LCK", "OYEZ.MSG"}));
}

int g_kill_at = -1;
void KillAtStep(int step) {
  if (step == g_kill_at) raise(SIGKILL);
}

// Killed at each step in turn: the old message whole, none, or the new one
// whole, and the next save puts everything right.
TEST_F(MessageStore, KilledAtAnyStepLeavesOneWholeMessageOrNone) {
  std::set<int> seen;
  for (int step = 0;; ++step) {
    Save(1);
    g_kill_at = step;
    const pid_t child = Fork([] {
      MessageStoreSetStepHook(KillAtStep);
      Save(2);
    });
    const int status = WaitChild(child);
    const int state = State();
    EXPECT_TRUE(state == 1 || state == 2 || state == kNone) << "killed at step " << step << ": " << state;
    seen.insert(state);
    if (WIFEXITED(status)) break;  // the save ran past its last step
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_LT(step, 100);
  }
  EXPECT_EQ(seen, (std::set<int>{1, 2, kNone}));
  Save(3);
  EXPECT_EQ(State(), 3);
  EXPECT_EQ(TempFiles(), 0);
}

// Writers that save in a loop, killed at random moments.
TEST_F(MessageStore, KilledAtRandomMomentsNeverDamagesTheMessage) {
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delay_us(0, 3000);
  Save(0);
  for (int round = 1; round <= 60; ++round) {
    const pid_t child = Fork([round] {
      for (int i = 0;; ++i) Save(round * 1000 + i);
    });
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    kill(child, SIGKILL);
    WaitChild(child);
    const int state = State();
    ASSERT_NE(state, kDamaged) << "round " << round;
    ASSERT_LE(TempFiles(), 3) << "round " << round;
  }
}

// Eight writers at once, and a reader that takes the shared lock and must
// see one whole message every time.
TEST_F(MessageStore, EightWritersAtOnceAndAReaderThatSeesOnlyWholeMessages) {
  Save(0);
  constexpr int kSaves = 15;
  std::vector<pid_t> writers;
  for (int w = 1; w <= 8; ++w) {
    writers.push_back(Fork([w] {
      for (int i = 0; i < kSaves; ++i) Save(w * 100 + i);
    }));
  }
  const pid_t reader = Fork([] {
    for (;;) {
      MessageStoreReadBegin("OYEZ.LCK");
      const int state = State();
      MessageStoreReadEnd();
      if (state < 0) _exit(1);
    }
  });
  for (pid_t w : writers) {
    const int status = WaitChild(w);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  kill(reader, SIGKILL);
  const int reader_status = WaitChild(reader);
  EXPECT_TRUE(WIFSIGNALED(reader_status)) << "the reader saw a damaged message or none";
  const int state = State();
  EXPECT_EQ(state % 100, kSaves - 1) << state;  // some writer's last message
  EXPECT_EQ(TempFiles(), 0);
}

TEST_F(MessageStore, AWriteThatFailsLeavesTheOldMessageAndSaysWhy) {
  Save(6);
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  const pid_t child = Fork([&err] {
    dup2(err[1], 2);
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{500, 500};  // files may not grow past 500 bytes
    setrlimit(RLIMIT_FSIZE, &limit);
    Save(5);  // the display forms are larger
  });
  close(err[1]);
  const int status = WaitChild(child);
  char buffer[256] = {};
  const ssize_t n = read(err[0], buffer, sizeof buffer - 1);
  close(err[0]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), "oyez: OYEZ.ANS: File too large\n");
  EXPECT_EQ(State(), 6);
  EXPECT_EQ(TempFiles(), 0);
}

}  // namespace
