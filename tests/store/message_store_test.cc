// The current message replaced as one: by writers that are killed or fail
// at any point, by several writers at once, with readers looking on, and on
// a disk that fills up.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "store/message_store.h"
#include "support/own_host.h"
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

const MessageSet kSet{"OYEZ.LCK", "OYEZ.CMT", "OYEZ.DAT", {"OYEZ.ANS", "OYEZ.ASC"}};

// Takes the lock as a door would, trying again while it is busy.
void Take(MessageStoreHold& hold, bool for_writing) {
  while ((for_writing ? hold.TryWrite() : hold.TryRead()) == LockTry::kBusy) usleep(500);
}

void Save(int id, const MessageStoreStepHook& before_each_call = nullptr) {
  MessageStoreHold hold(kSet);
  Take(hold, true);
  MessageStoreReplace(hold, Content("DAT", id), {Content("ANS", id), Content("ASC", id)}, before_each_call);
}

// The next door to take the lock, to read or to save: it puts right what a
// stopped writer left.
void NextHolder(bool reader) {
  MessageStoreHold hold(kSet);
  Take(hold, !reader);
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

// A child that ends as the door does: an end of the call it throws gives
// the exit code.
template <typename Body>
pid_t Fork(Body body) {
  const pid_t pid = fork();
  if (pid == 0) {
    try {
      body();
    } catch (const CallEnded& end) {
      OwnHost own;
      own.host.Finish(own.line, end);
      std::exit(end.exit_code);
    }
    _exit(0);
  }
  return pid;
}

class MessageStore : public ::testing::Test {
 protected:
  MessageStore() : old_dir_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.path()); }
  ~MessageStore() override { std::filesystem::current_path(old_dir_); }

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
  for (const char* name : {".OYEZ.ANS.new-1f-0000abcd", ".OYEZ.DAT.new-22-00000001", ".OYEZ.CMT.new-3-1", "oyez.dat",
                           "Oyez.dAt", ".profile", "OYEZ.MSG", ".OYEZ.ANS.old", "OYEZ.DA", "oyez.data", "\x8EYEZ.DAT"})
    std::ofstream(name) << "x";
  Save(3);
  EXPECT_EQ(State(), 3);
  EXPECT_EQ(Names(), (std::set<std::string>{".OYEZ.ANS.old", ".profile", "OYEZ.ANS", "OYEZ.ASC", "OYEZ.DAT",
                                            "OYEZ.LCK", "OYEZ.MSG", "OYEZ.DA", "oyez.data", "\x8EYEZ.DAT"}));
}

// The steps of one replacement, as the hook sees them.
std::vector<std::string> StepsOfASave() {
  std::vector<std::string> calls;
  Save(9, [&](int, const char* call) {
    calls.push_back(call);
    return 0;
  });
  return calls;
}

// The step at which the new message becomes the message.
std::size_t CommitStep(const std::vector<std::string>& calls) {
  for (std::size_t i = 0; i < calls.size(); ++i)
    if (calls[i] == "rename commit record") return i;
  ADD_FAILURE() << "no commit step";
  return calls.size();
}


// Killed before each system call of the save in turn, then the next door
// (a reader or a saver, by turns) takes the lock: the old message whole up
// to the commit, the new one whole from it on, and nothing left over.
TEST_F(MessageStore, KilledBeforeAnyCallTheNextHolderFindsTheOldOrTheNewMessageWhole) {
  const std::vector<std::string> calls = StepsOfASave();
  const std::size_t commit = CommitStep(calls);
  ASSERT_GT(calls.size(), 20u);
  for (std::size_t step = 0; step <= calls.size(); ++step) {
    Save(1);
    const pid_t child = Fork([kill_at = static_cast<int>(step)] {
      Save(2, [kill_at](int at, const char*) {
        if (at == kill_at) raise(SIGKILL);
        return 0;
      });
    });
    const int status = WaitChild(child);
    EXPECT_EQ(WIFSIGNALED(status), step < calls.size()) << "step " << step;
    NextHolder(step % 2 == 0);
    const int expected = step <= commit ? 1 : 2;
    EXPECT_EQ(State(), expected) << "killed before step " << step << " (" << (step < calls.size() ? calls[step] : "end")
                                 << ")";
    EXPECT_EQ(TempFiles(), 0) << "step " << step;
    EXPECT_FALSE(std::filesystem::exists("OYEZ.CMT")) << "step " << step;
  }
}


struct ChildEnd {
  int status;
  std::string err;
};

// Runs body in a child with its standard error caught.
template <typename Body>
ChildEnd RunChild(Body body) {
  int err[2];
  if (pipe(err) != 0) return {-1, ""};
  const pid_t child = Fork([&] {
    dup2(err[1], 2);
    body();
  });
  close(err[1]);
  const int status = WaitChild(child);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  close(err[0]);
  return {status, text};
}

// Each call of the save fails in turn (the disk's or the network's error):
// the save ends the run naming the file, and the next holder of the lock
// finds the old message up to the commit and the new one after it.
TEST_F(MessageStore, AFailureAtAnyCallEndsTheSaveAndTheNextHolderFindsOneWholeMessage) {
  const std::vector<std::string> calls = StepsOfASave();
  const std::size_t commit = CommitStep(calls);
  for (const int error : {EIO, ENOSPC, EXDEV}) {
    for (std::size_t step = 0; step < calls.size(); ++step) {
      Save(1);
      const ChildEnd end = RunChild([fail_at = static_cast<int>(step), error] {
        Save(2, [=](int at, const char*) { return at == fail_at ? error : 0; });
      });
      const std::string where = calls[step] + " (step " + std::to_string(step) + ")";
      ASSERT_TRUE(WIFEXITED(end.status)) << where;
      EXPECT_EQ(WEXITSTATUS(end.status), 2) << where;
      EXPECT_NE(end.err.find(std::string(": ") + std::strerror(error) + "\n"), std::string::npos) << where << end.err;
      EXPECT_EQ(end.err.rfind("oyez: ", 0), 0u) << where << end.err;
      // Before the commit nothing is left behind; after it the commit record
      // stays until the next holder finishes it.
      if (step < commit) {
        EXPECT_EQ(TempFiles(), 0) << where;
      } else if (step > commit && calls[step - 1] != "unlink commit record") {
        EXPECT_TRUE(std::filesystem::exists("OYEZ.CMT")) << where;
      }
      NextHolder(step % 2 == 1);
      EXPECT_EQ(State(), step <= commit ? 1 : 2) << where;
      EXPECT_EQ(TempFiles(), 0) << where;
      EXPECT_FALSE(std::filesystem::exists("OYEZ.CMT")) << where;
    }
  }
}

// A final name that is a directory is found before anything is committed:
// the save names it, and the old message stays as it was.
TEST_F(MessageStore, AFinalNameThatIsADirectoryLeavesTheOldMessage) {
  Save(1);
  std::filesystem::remove("OYEZ.ASC");
  std::filesystem::create_directory("OYEZ.ASC");
  const ChildEnd end = RunChild([] { Save(2); });
  ASSERT_TRUE(WIFEXITED(end.status));
  EXPECT_EQ(WEXITSTATUS(end.status), 2);
  EXPECT_EQ(end.err, "oyez: OYEZ.ASC: Is a directory\n");
  std::string dat;
  ASSERT_TRUE(ReadFile("OYEZ.DAT", dat));
  EXPECT_EQ(dat, Content("DAT", 1));
  EXPECT_EQ(TempFiles(), 0);
  EXPECT_FALSE(std::filesystem::exists("OYEZ.CMT"));
}

// A committed save that cannot be finished (a file of the set has become a
// directory) stops the next holder with the system's reason, and is
// finished once the directory is gone.
TEST_F(MessageStore, ACommittedSaveThatCannotBeFinishedSaysWhy) {
  Save(1);
  std::ofstream(".OYEZ.ASC.new-1-2") << Content("ASC", 1);
  std::ofstream("OYEZ.CMT") << "commit\nOYEZ.ASC .OYEZ.ASC.new-1-2\nend\n";
  std::filesystem::remove("OYEZ.ASC");
  std::filesystem::create_directories("OYEZ.ASC/inside");
  const ChildEnd end = RunChild([] { NextHolder(true); });
  ASSERT_TRUE(WIFEXITED(end.status));
  EXPECT_EQ(WEXITSTATUS(end.status), 2);
  EXPECT_EQ(end.err, "oyez: OYEZ.ASC: Is a directory\n");
  EXPECT_TRUE(std::filesystem::exists("OYEZ.CMT"));
  std::filesystem::remove_all("OYEZ.ASC");
  NextHolder(true);
  EXPECT_EQ(State(), 1);
  EXPECT_FALSE(std::filesystem::exists("OYEZ.CMT"));
}

// A commit record that no writer of the set made (another set's files, a
// path out of the directory, a record cut short) is forgotten: the old
// message stands and nothing outside the set is touched.
TEST_F(MessageStore, ACommitRecordThatNoWriterMadeIsForgotten) {
  for (const char* text : {"commit\nOYEZ.DAT ../.OYEZ.DAT.new-1-2\nend\n", "commit\n.profile .profile.new-1\nend\n",
                           "commit\nOYEZ.DAT .OYEZ.DAT.new-1-2\n", "garbage", ""}) {
    Save(1);
    std::ofstream(".OYEZ.DAT.new-1-2") << Content("DAT", 5);
    std::ofstream(".profile.new-1") << "keep";
    std::ofstream("OYEZ.CMT") << text;
    NextHolder(true);
    EXPECT_EQ(State(), 1) << text;
    EXPECT_FALSE(std::filesystem::exists("OYEZ.CMT")) << text;
    EXPECT_TRUE(std::filesystem::exists(".profile.new-1")) << text;
    EXPECT_EQ(TempFiles(), 0) << text;
  }
}

// A planted symbolic link as the lock file: the door neither creates nor
// locks the file it points to, and says why.
TEST_F(MessageStore, TheLockFileIsNeverOpenedThroughASymbolicLink) {
  TempDir elsewhere;
  const std::string target = elsewhere.path() + "planted";
  std::filesystem::create_symlink(target, "OYEZ.LCK");
  const ChildEnd end = RunChild([] { Save(1); });
  ASSERT_TRUE(WIFEXITED(end.status));
  EXPECT_EQ(WEXITSTATUS(end.status), 2);
  EXPECT_EQ(end.err, "oyez: OYEZ.LCK: a symbolic link, not followed\n");
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_EQ(State(), kNone);
}

// A lock held elsewhere is busy for writing and for reading, and free as
// soon as its holder lets go; readers share it.
TEST_F(MessageStore, TryingTheLockNeverWaits) {
  Save(1);
  MessageStoreHold writer(kSet), reader(kSet), other_reader(kSet);
  ASSERT_EQ(writer.TryWrite(), LockTry::kHeld);
  EXPECT_EQ(reader.TryRead(), LockTry::kBusy);
  EXPECT_EQ(other_reader.TryWrite(), LockTry::kBusy);
  writer.Release();
  EXPECT_EQ(reader.TryRead(), LockTry::kHeld);
  EXPECT_EQ(other_reader.TryRead(), LockTry::kHeld);
  EXPECT_EQ(writer.TryWrite(), LockTry::kBusy);
}

// Writers that save in a loop, killed at random moments: after the next
// holder, always one whole message.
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
    NextHolder(round % 2 == 0);
    const int state = State();
    ASSERT_GE(state, 0) << "round " << round;
    ASSERT_EQ(TempFiles(), 0) << "round " << round;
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
      MessageStoreHold hold(kSet);
      Take(hold, false);
      const int state = State();
      hold.Release();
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

TEST_F(MessageStore, AMessageKeptAsideGetsANameOfItsOwn) {
  std::string reason;
  const std::string first = MessageStoreKeepAside("rejected", "OYEZ-1.TXT", "one", reason);
  const std::string second = MessageStoreKeepAside("rejected", "OYEZ-1.TXT", "two", reason);
  EXPECT_EQ(first, "rejected/OYEZ-1.TXT");
  EXPECT_EQ(second, "rejected/OYEZ-1-2.TXT");
  std::string text;
  ASSERT_TRUE(ReadFile("rejected/OYEZ-1-2.TXT", text));
  EXPECT_EQ(text, "two");
  std::ofstream("blocked") << "a file where the directory should be";
  EXPECT_EQ(MessageStoreKeepAside("blocked", "OYEZ-1.TXT", "three", reason), "");
  EXPECT_EQ(reason, "Not a directory");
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
