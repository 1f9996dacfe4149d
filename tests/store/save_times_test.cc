// The record of when each caller last saved.
#include "store/save_times.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/temp_dir.h"
#include "support/whole_file.h"

namespace {

TEST(SaveTimes, ARecordKeepsEachCallersNewestSaveWithinTheLimit) {
  TempDir dir;
  const std::string path = dir.path() + "OYEZ.WHO";
  // Lines of any other form are passed over, whatever is in them.
  dir.Write("OYEZ.WHO",
            "1000 Anne Smith\r\n900 JOHN SMITH\n"
            "garbage\r\n-5 Minus\r\n12x Bad\r\n1100 \r\n 1100 Lead\r\n1050 Mary\tJones\r\n"
            "2000 Too New\r\n500 Too Old\r\n");
  std::vector<SaveTime> times;
  std::string reason;
  ASSERT_TRUE(SaveTimesRead(path, times, reason)) << reason;
  EXPECT_EQ(times.size(), 4u);
  EXPECT_EQ(SaveTimesLast(times, "john smith"), 900);
  EXPECT_EQ(SaveTimesLast(times, "Mary Jones"), -1);
  // John saves at 1200 with a limit of 600 s: his older line goes, Anne's
  // stays, the old one and the one the clock puts after now go.
  ASSERT_TRUE(SaveTimesRecord(path, "John Smith", 1200, 600, reason)) << reason;
  EXPECT_EQ(ReadWhole(path), "1000 Anne Smith\r\n1200 John Smith\r\n");
  // A name with a line end in it cannot make a line of its own.
  ASSERT_TRUE(SaveTimesRecord(path, "Eve\r\n0 John Smith", 1300, 600, reason)) << reason;
  ASSERT_TRUE(SaveTimesRead(path, times, reason));
  EXPECT_EQ(SaveTimesLast(times, "John Smith"), 1200);
  EXPECT_EQ(SaveTimesLast(times, "Eve  0 John Smith"), 1300);
}

TEST(SaveTimes, NoFileIsNoSavesAndAPlantedOneIsNotReadThrough) {
  TempDir dir;
  std::vector<SaveTime> times{{1, "x"}};
  std::string reason;
  EXPECT_TRUE(SaveTimesRead(dir.path() + "OYEZ.WHO", times, reason));
  EXPECT_TRUE(times.empty());
  const std::string elsewhere = dir.Write("elsewhere", "1000 John Smith\r\n");
  std::filesystem::create_symlink(elsewhere, dir.path() + "OYEZ.WHO");
  EXPECT_FALSE(SaveTimesRead(dir.path() + "OYEZ.WHO", times, reason));
  EXPECT_NE(reason.find("a symbolic link, not followed"), std::string::npos) << reason;
  // The record replaces the link, never what it leads to.
  ASSERT_TRUE(SaveTimesRecord(dir.path() + "OYEZ.WHO", "John Smith", 2000, 600, reason)) << reason;
  EXPECT_EQ(ReadWhole(elsewhere), "1000 John Smith\r\n");
  EXPECT_FALSE(std::filesystem::is_symlink(dir.path() + "OYEZ.WHO"));
}

}  // namespace
