/*
 * Exercises MessageStoreUsable on real files: given a lock file's path it answers whether the
 * store can be used, and on failure it fills in the file at fault and the system's reason. Each
 * test has its own TempDir, so nothing carries over between them.
 */
#include "store/store_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

TEST(MessageStoreUsable, CreatesTheLockFileAndLeavesNothingElse) {
  TempDir dir;
  std::string file, reason;
  EXPECT_TRUE(MessageStoreUsable(dir.path() + "OYEZ.LCK", file, reason)) << file << ": " << reason;
  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename(), "OYEZ.LCK");
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
}

TEST(MessageStoreUsable, LockHeldByAnotherWriterStillCounts) {
  TempDir dir;
  const std::string lock = dir.path() + "OYEZ.LCK";
  const int fd = open(lock.c_str(), O_RDWR | O_CREAT, 0666);
  ASSERT_GE(fd, 0);
  struct flock held{};
  held.l_type = F_WRLCK;
  held.l_whence = SEEK_SET;
  // An F_OFD_SETLK lock belongs to the open file and not to the process, so it conflicts with a
  // lock tried through another descriptor even here, in one process. With plain F_SETLK the two
  // would not conflict and the test would prove nothing.
  ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &held), 0);
  std::string file, reason;
  EXPECT_TRUE(MessageStoreUsable(lock, file, reason)) << file << ": " << reason;
  close(fd);
}

TEST(MessageStoreUsable, NamesTheFileAndTheReason) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() + "OYEZ.LCK");
  std::string file, reason;
  EXPECT_FALSE(MessageStoreUsable(dir.path() + "OYEZ.LCK", file, reason));
  EXPECT_EQ(file, dir.path() + "OYEZ.LCK");
  EXPECT_EQ(reason, "Is a directory");
  EXPECT_FALSE(MessageStoreUsable(dir.path() + "gone/OYEZ.LCK", file, reason));
  EXPECT_EQ(reason, "No such file or directory");
}

}  // namespace
