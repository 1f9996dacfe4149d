// The history kept beside the current message: sets kept whole, the
// remains of a keeping that was cut short cleared by the next one, pruning
// from the oldest, and the removal of the current message.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "store/message_history.h"
#include "store/message_store.h"
#include "support/door_directory.h"

namespace {

const MessageSet kSet{"OYEZ.LCK", "OYEZ.CMT", "OYEZ.DAT", {"OYEZ.ANS", "OYEZ.ASC"}};

void Save(MessageStoreHold& hold, const std::string& id) {
  MessageStoreReplace(hold, "record " + id + "\r\n", {"ansi " + id, "plain " + id});
}

std::set<std::string> Names(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.insert(entry.path().filename().string());
  return names;
}

ino_t Inode(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_ino;
}

TEST(MessageHistory, KeepsTheCurrentFilesAsOneNumberedSetNamedByTheirTime) {
  DoorDirectory dir;
  MessageStoreHold hold(kSet);
  ASSERT_EQ(hold.TryWrite(), LockTry::kHeld);
  long kept = -1;
  std::string reason;
  ASSERT_TRUE(HistoryKeep(hold, "history", kept, reason)) << reason;
  EXPECT_EQ(kept, 0);  // no message, nothing kept, no directory made
  EXPECT_FALSE(dir.Has("history"));

  Save(hold, "1");
  const ino_t current = Inode("OYEZ.ANS");
  ASSERT_TRUE(HistoryKeep(hold, "history", kept, reason)) << reason;
  EXPECT_EQ(kept, 1);
  const std::vector<HistorySet> sets = HistoryList("history", kSet);
  ASSERT_EQ(sets.size(), 1u);
  LocalTime written{};
  ASSERT_TRUE(HistoryFileTime("OYEZ.DAT", written));
  char stem[32];
  std::snprintf(stem, sizeof stem, "000001-%04d%02d%02dT%02d%02d%02d", written.year, written.month, written.day,
                written.hour, written.minute, written.second);
  EXPECT_EQ(sets[0].stem, stem);
  EXPECT_EQ(sets[0].missing, "");
  EXPECT_EQ(Names("history"), (std::set<std::string>{std::string(stem) + ".ANS", std::string(stem) + ".ASC",
                                                     std::string(stem) + ".DAT"}));
  EXPECT_EQ(Inode(sets[0].others[0]), current);  // a link, not a copy
  // The next save renames new files over the current ones: the kept set
  // still holds the old message.
  Save(hold, "2");
  EXPECT_EQ(dir.Read(sets[0].record), "record 1\r\n");
  EXPECT_EQ(dir.Read(sets[0].others[1]), "plain 1");
}

// Keepings killed at every moment (a child process keeps and saves over
// and over until SIGKILL): the next keeping clears what a stopped one left,
// and the history only ever holds whole sets, each under a number of its own.
TEST(MessageHistory, TheRemainsOfAKeepingCutShortGoWithTheNextOne) {
  DoorDirectory dir;
  std::mt19937 random(12345);
  for (int round = 0; round < 40; ++round) {
    const pid_t pid = fork();
    if (pid == 0) {
      MessageStoreHold hold(kSet);
      if (hold.TryWrite() != LockTry::kHeld) _exit(1);
      long kept = 0;
      std::string reason;
      for (int i = 0;; ++i) {
        Save(hold, std::to_string(i));
        HistoryKeep(hold, "history", kept, reason, 5);
      }
    }
    usleep(std::uniform_int_distribution<int>(0, 4000)(random));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    MessageStoreHold hold(kSet);
    ASSERT_EQ(hold.TryWrite(), LockTry::kHeld);
    long kept = 0;
    std::string reason;
    ASSERT_TRUE(HistoryKeep(hold, "history", kept, reason, 5)) << reason;
    const std::vector<HistorySet> sets = HistoryList("history", kSet);
    if (sets.empty()) {  // killed before its first save: no message to keep yet
      EXPECT_EQ(round, 0);
      EXPECT_TRUE(!std::filesystem::exists("history") || Names("history").empty());
      continue;
    }
    std::set<long> numbers;
    for (const HistorySet& h : sets) {
      EXPECT_TRUE(h.missing.empty()) << h.stem;
      EXPECT_TRUE(numbers.insert(h.number).second) << "two sets numbered " << h.number;
    }
    EXPECT_EQ(sets.front().number, kept);
    EXPECT_LE(sets.size(), 5u);
    EXPECT_EQ(Names("history").size(), 3 * sets.size()) << "only whole sets, round " << round;
  }
}

TEST(MessageHistory, PruningKeepsTheNewestAndRemovingLeavesNoMessage) {
  DoorDirectory dir;
  MessageStoreHold hold(kSet);
  ASSERT_EQ(hold.TryWrite(), LockTry::kHeld);
  long kept = 0;
  std::string reason;
  for (int i = 1; i <= 4; ++i) {
    Save(hold, std::to_string(i));
    ASSERT_TRUE(HistoryKeep(hold, "history", kept, reason));
  }
  ASSERT_TRUE(HistoryPrune(hold, "history", 2, reason)) << reason;
  const std::vector<HistorySet> sets = HistoryList("history", kSet);
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0].number, 4);
  EXPECT_EQ(sets[1].number, 3);
  EXPECT_EQ(Names("history").size(), 6u);
  MessageStoreRemove(hold);
  for (const char* name : {"OYEZ.DAT", "OYEZ.ANS", "OYEZ.ASC"}) EXPECT_FALSE(dir.Has(name)) << name;
  hold.Release();
  MessageStoreHold reader(kSet);
  ASSERT_EQ(reader.TryRead(), LockTry::kHeld);
  EXPECT_FALSE(HistoryKeep(reader, "history", kept, reason));  // only under the exclusive hold
  EXPECT_FALSE(HistoryPrune(reader, "history", 0, reason));
}

}  // namespace
