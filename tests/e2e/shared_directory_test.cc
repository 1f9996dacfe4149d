// Real doors sharing one door directory: a lock held by a node that has
// stopped, and many nodes writing and reading at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/door_dialogue.h"
#include "e2e/door_process.h"
#include "store/message_store.h"

namespace {

MessageSet SetIn(const std::string& dir) {
  return {dir + "/OYEZ.LCK", dir + "/OYEZ.CMT", dir + "/OYEZ.DAT", {dir + "/OYEZ.ANS", dir + "/OYEZ.ASC"}};
}

bool ExitedCleanly(int status) { return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

enum class Ending { kSigterm, kSighup, kHangUp };

void PrintTo(Ending how, std::ostream* os) {
  *os << (how == Ending::kSigterm ? "SIGTERM" : how == Ending::kSighup ? "SIGHUP" : "hang-up");
}

void End(DoorProcess& door, Ending how) {
  if (how == Ending::kSigterm) kill(door.pid, SIGTERM);
  if (how == Ending::kSighup) kill(door.pid, SIGHUP);
  if (how == Ending::kHangUp) {
    close(door.caller_fd);
    door.caller_fd = -1;
  }
}

// A node that stopped while it held the message lock (a reader for a
// saver, a saver for a reader): the BBS's SIGTERM, its SIGHUP or the
// caller hanging up still ends the waiting door at once, in order, and
// nothing of the message changes; a message that was waiting to be saved
// is kept in rejected/ and the log says so.
class HeldLock : public ::testing::TestWithParam<std::tuple<bool, Ending>> {};

TEST_P(HeldLock, TheWaitingDoorStillEndsWhenTheCallEnds) {
  const bool saving = std::get<0>(GetParam());
  const Ending how = std::get<1>(GetParam());
  const std::string dir = MakeDoorDirectory();
  MessageStoreHold other(SetIn(dir));
  ASSERT_EQ(saving ? other.TryRead() : other.TryWrite(), LockTry::kHeld);
  DoorProcess door = StartDoorOnSocket(dir);
  ASSERT_EQ(ToTheMenu(door), "");
  if (saving) {
    ASSERT_EQ(WriteUpToTheSave(door, "Never saved"), "");
  } else {
    Send(door, "r");
  }
  usleep(500 * 1000);  // the door is waiting for the lock by now
  End(door, how);
  const int status = WaitForExit(door, 15);  // well before the 30 seconds
  EXPECT_TRUE(ExitedCleanly(status)) << status;
  EXPECT_FALSE(std::filesystem::exists(dir + "/OYEZ.DAT"));
  const std::string said = ReadStderr(door);
  if (!saving) {
    EXPECT_EQ(said, "");
    EXPECT_FALSE(std::filesystem::exists(dir + "/rejected"));
    EXPECT_EQ(ReadWhole(dir + "/OYEZ.LOG").find("Could NOT"), std::string::npos);
  } else {
    EXPECT_EQ(said.rfind("oyez: OYEZ.DAT: ", 0), 0u) << said;
    std::string kept;
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/rejected")) kept = entry.path().string();
    EXPECT_NE(ReadWhole(kept).find("Never saved"), std::string::npos) << kept;
    EXPECT_NE(ReadWhole(dir + "/OYEZ.LOG").find("'s Message Could NOT be Saved! "), std::string::npos);
  }
  std::filesystem::remove_all(dir);
}

std::string CaseName(const ::testing::TestParamInfo<HeldLock::ParamType>& info) {
  const char* endings[] = {"Sigterm", "Sighup", "HangUp"};
  return std::string(std::get<0>(info.param) ? "Saver" : "Reader") +
         endings[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(ReaderAndSaver, HeldLock,
                         ::testing::Combine(::testing::Bool(),
                                            ::testing::Values(Ending::kSigterm, Ending::kSighup, Ending::kHangUp)),
                         CaseName);

// The number of rounds: OYEZ_NODE_ROUNDS overrides the default, so that a
// long run (200 rounds) can be made by hand.
int Rounds() {
  const char* text = std::getenv("OYEZ_NODE_ROUNDS");
  const int rounds = text ? std::atoi(text) : 0;
  return rounds > 0 ? rounds : 4;
}

std::string MessageLine(int node, int round) {
  return "Node " + std::to_string(node) + " round " + std::to_string(round);
}

// 32 doors in one directory, each writing a message and reading the
// current one in every round: every log entry is whole (the written
// message's header line and its line together), no reader is turned away,
// and the message at the end is one whole message of the last round.
TEST(SharedDirectory, ThirtyTwoNodesWriteAndReadWithEveryLogEntryWhole) {
  constexpr int kNodes = 32;
  const int rounds = Rounds();
  const std::string dir = MakeDoorDirectory();
  std::vector<std::string> failures(kNodes);
  std::vector<std::thread> nodes;
  for (int n = 0; n < kNodes; ++n) {
    nodes.emplace_back([&, n] {
      DoorProcess door = StartDoorOnSocket(dir);
      std::string failed = ToTheMenu(door);
      for (int r = 0; r < rounds && failed.empty(); ++r) failed = WriteAndRead(door, MessageLine(n, r));
      if (failed.empty()) {
        Send(door, "q");
        if (!AnswerWhen(door, "Press *ANY* Key to Quit: ", "x")) failed = "quit";
      }
      const int status = WaitForExit(door, 60);
      if (failed.empty() && !ExitedCleanly(status)) failed = "exit " + std::to_string(status);
      failures[n] = failed;
    });
  }
  for (std::thread& t : nodes) t.join();
  for (int n = 0; n < kNodes; ++n) EXPECT_EQ(failures[n], "") << "node " << n;

  const std::string log = ReadWhole(dir + "/OYEZ.LOG");
  const std::string header = " - John Smith has written a new message [Shown Below]...\r\n";
  std::set<std::string> written;
  for (std::size_t at = log.find(header); at != std::string::npos; at = log.find(header, at + 1)) {
    const std::size_t start = at + header.size();
    const std::string line = log.substr(start, log.find("\r\n", start) - start);
    EXPECT_EQ(line.rfind("Node ", 0), 0u) << "an entry split at " << start << ": " << line;
    written.insert(line);
  }
  EXPECT_EQ(written.size(), static_cast<std::size_t>(kNodes * rounds));
  const std::string dat = ReadWhole(dir + "/OYEZ.DAT");
  const std::size_t from = dat.find("Node ");
  ASSERT_NE(from, std::string::npos) << dat;
  const std::string last = dat.substr(from, dat.find("\r\n", from) - from);
  EXPECT_NE(last.find(" round " + std::to_string(rounds - 1)), std::string::npos) << last;
  EXPECT_NE(ReadWhole(dir + "/OYEZ.ANS").find("\x1b[0;1;31m" + last + "\r\n"), std::string::npos);
  EXPECT_NE(ReadWhole(dir + "/OYEZ.ASC").find("\r\n" + last + "\r\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir + "/OYEZ.CMT"));
  std::filesystem::remove_all(dir);
}

}  // namespace
