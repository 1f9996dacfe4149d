/*
 * Checks the text forms of time, date and whole numbers, then the file test and the cursor switch.
 * The time and date functions take no argument, so their tests set a fake clock first and read the
 * string afterwards.
 */
#include "util/clock_strings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console/console.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace {

TEST(TimeString, HourTableMinutesAndSuffix) {
  FakeClock clock;
  struct Case { int hour, minute; const char* expected; } cases[] = {
      {9, 5, "09:05a"},   {12, 30, "12:30p"}, {13, 15, "01:15p"}, {23, 59, "11:59p"},
      {0, 10, "12:10a"},  {12, 0, "12:00p"},  {11, 59, "11:59a"}, {13, 0, "01:00p"},
      {0, 0, "12:00a"},   {10, 7, "10:07a"},  {1, 0, "01:00a"},   {22, 45, "10:45p"},
  };
  for (const Case& c : cases) {
    // The 59 seconds must not round the minute up: 9:05:59 is still 09:05a. Hours 0 and 12 both
    // print as 12, told apart by the a and the p.
    clock.SetLocal(1994, 3, 7, c.hour, c.minute, 59);
    EXPECT_EQ(TimeString().str(), c.expected) << c.hour << ":" << c.minute;
  }
}

TEST(DateString, MonthDayYear) {
  FakeClock clock;
  struct Case { int year, month, day; const char* expected; } cases[] = {
      {1994, 3, 7, "03-07-1994"},
      {1999, 12, 31, "12-31-1999"},
      {2000, 1, 1, "01-01-2000"},
      {2026, 11, 5, "11-05-2026"},
  };
  for (const Case& c : cases) {
    // One second before midnight the date must not move on yet.
    clock.SetLocal(c.year, c.month, c.day, 23, 59, 59);
    EXPECT_EQ(DateString().str(), c.expected);
  }
}

TEST(WordText, DecimalWithoutSignOrZeros) {
  EXPECT_EQ(WordText(0).str(), "0");
  EXPECT_EQ(WordText(7).str(), "7");
  EXPECT_EQ(WordText(1994).str(), "1994");
  EXPECT_EQ(WordText(65535).str(), "65535");
}

TEST(FileExists, OnlyAFileThatOpens) {
  TempDir dir;
  dir.Write("oyez.dat", "x");
  // The name exists but belongs to a directory, which must not count as a file.
  std::filesystem::create_directory(dir.path() + "OYEZ.ANS");
  EXPECT_TRUE(FileExists(dir.path() + "OYEZ.DAT"));
  EXPECT_FALSE(FileExists(dir.path() + "OYEZ.ANS"));
  EXPECT_FALSE(FileExists(dir.path() + "OYEZ.ASC"));
  EXPECT_FALSE(FileExists(""));
}

TEST(Cursor, HideAndShowTheLocalCursor) {
  // Asked before this test makes its Console, so the answer needs none.
  EXPECT_EQ(VideoMode(), 3);
  Console console;
  HideCursor(console);
  EXPECT_FALSE(console.CursorVisible());
  ShowCursor(console);
  EXPECT_TRUE(console.CursorVisible());
}

}  // namespace
