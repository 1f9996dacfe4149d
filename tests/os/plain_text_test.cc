/*
 * Compares number formatting, number parsing and system error texts with fixed answers or with
 * what the C library gives for the same input, and checks that uniquely named files are private
 * and new. The formatting tests cross values with widths, so padding, signs and extremes meet in
 * one loop. The file test works in a temporary directory that it empties and removes at the end.
 */
#include "os/plain_text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <set>

#include "os/unique_file.h"

namespace {

TEST(PlainText, NumbersAreWhatPrintfMakes) {
  for (long value : {0L, 7L, -7L, 42L, 123456L, 1234567L, -123456L, 20261224L, LONG_MAX, LONG_MIN}) {
    // The width counts the minus sign: -7 at width 4 must give "-007", and a width too small for
    // the number cuts nothing off.
    for (int width : {0, 1, 2, 4, 6, 12, 25}) {
      char expected[64];
      std::snprintf(expected, sizeof expected, "%0*ld", width, value);
      EXPECT_EQ(ZeroPaddedDecimal(value, width), expected) << value << " width " << width;
    }
  }
  for (std::uint32_t value : {0u, 9u, 0xabcu, 0xdeadbeefu, 0xffffffffu}) {
    for (int width : {0, 1, 8}) {
      char expected[32];
      std::snprintf(expected, sizeof expected, "%0*x", width, value);
      EXPECT_EQ(ZeroPaddedHex(value, width), expected) << value << " width " << width;
    }
  }
}

TEST(PlainText, LeadingDecimalStopsAtTheFirstNonDigit) {
  const struct {
    const char* text;
    long value;
    // Characters consumed, sign included, so "-3x" gives 2. A lone "-" gives 0, with the end back
    // at the start, while an overflowing number is consumed whole though its value stays at
    // LONG_MAX.
    std::size_t used;
  } cases[] = {{"6.1.0", 6, 1}, {"10.19-amd64", 10, 2}, {"-3x", -3, 2}, {"x1", 0, 0}, {"", 0, 0}, {"-", 0, 0},
               {"99999999999999999999999", LONG_MAX, 23}};
  for (const auto& c : cases) {
    const char* end = nullptr;
    EXPECT_EQ(LeadingDecimal(c.text, &end), c.value) << c.text;
    EXPECT_EQ(static_cast<std::size_t>(end - c.text), c.used) << c.text;
  }
}

TEST(PlainText, ErrorTextIsStrerrorsInTheCLocale) {
  for (int error = -2; error < 200; ++error) {
    if (error == ELOOP) continue;  // the door's own text, below
    // strerror's text for an unknown number lives only until the next
    // call, so it is copied before SystemErrorText calls it again.
    const std::string expected = std::strerror(error);
    EXPECT_EQ(SystemErrorText(error), expected) << error;
  }
  const std::string unknown = std::strerror(100000);
  EXPECT_EQ(SystemErrorText(100000), unknown);
}

TEST(UniqueFile, MakesAnOwnerOnlyFileUnderAFreshName) {
  // A writable array, because mkdtemp puts the real name over the X's in place.
  char dir[] = "/tmp/oyez-unique-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string prefix = std::string(dir) + "/.OYEZ.LCK.probe-";
  std::set<std::string> names;
  for (int i = 0; i < 50; ++i) {
    std::string name;
    const int fd = OpenUniqueFile(std::string(dir) + "/OYEZ.LCK", ".probe-", name);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    EXPECT_EQ(name.compare(0, prefix.size(), prefix), 0) << name;
    // The 1 skips the slash, leaving the bare file name.
    EXPECT_TRUE(IsTempName(name.substr(std::strlen(dir) + 1), "OYEZ.LCK", ".probe-")) << name;
    struct stat st {};
    ASSERT_EQ(fstat(fd, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    close(fd);
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 50u);  // none was opened twice: every name is a new file
  // rmdir removes only an empty directory, so the files go first.
  for (const std::string& name : names) unlink(name.c_str());
  std::string name;
  EXPECT_EQ(OpenUniqueFile(std::string(dir) + "/missing/x", ".new-", name), -1);
  EXPECT_EQ(errno, ENOENT);
  rmdir(dir);
}

}  // namespace
