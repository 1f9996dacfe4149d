// The door's local time under every kind of TZ value, odd and malformed ones
// among them: the fields the door shows are the C library's, moment for
// moment, and nothing reads outside what it was given (the sanitizer build
// runs this too).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <random>
#include <string>
#include <vector>

#include "os/clock.h"

namespace {

// TZ belongs to the whole process, so each case saves it and puts it back for the tests that
// follow.
class LocalTimeTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const char* old = getenv("TZ");
    // Kept apart from the text because an unset TZ and an empty one are different settings, and
    // both are among the cases.
    had_tz_ = old != nullptr;
    // Copied, as the pointer from getenv may not survive the setenv in the test.
    if (old) old_tz_ = old;
  }
  void TearDown() override {
    if (had_tz_) setenv("TZ", old_tz_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  bool had_tz_ = false;
  std::string old_tz_;
};

std::vector<std::int64_t> Moments() {
  std::vector<std::int64_t> moments;
  // Walks from 1900 to 2100 in steps of 97 days, 3 hours and 17 seconds, so the time of day shifts
  // along with the date.
  for (std::int64_t t = -2208988800LL; t < 4102444800LL; t += 97 * 86400 + 3 * 3600 + 17) moments.push_back(t);
  std::mt19937_64 random(42);
  // The range runs from -2^39 to 2^39 - 1 seconds, some 17400 years either way; the fixed seed
  // repeats the same moments.
  for (int i = 0; i < 500; ++i) moments.push_back(static_cast<std::int64_t>(random() % (1ULL << 40)) - (1LL << 39));
  // Both sides of the epoch, the limits of a signed 32-bit time and the last second of year 9999
  // in UTC.
  for (std::int64_t t : {0LL, -1LL, 2147483647LL, 2147483648LL, -2147483648LL, 253402300799LL}) moments.push_back(t);
  return moments;
}

TEST_P(LocalTimeTest, FieldsAreTheCLibrarysForEveryMoment) {
  const std::string tz = GetParam();
  if (tz == "(unset)") unsetenv("TZ");
  else setenv("TZ", tz.c_str(), 1);
  // localtime_r need not look at TZ again by itself, so the change is announced first.
  tzset();
  for (std::int64_t t : Moments()) {
    std::tm expected{};
    const time_t at = static_cast<time_t>(t);
    const bool expected_ok = localtime_r(&at, &expected) != nullptr;
    LocalTime got{};
    // Where the C library cannot convert a moment, the door's function has to fail too, and there
    // are no fields to compare.
    ASSERT_EQ(SystemLocalTimeAt(t, got), expected_ok) << tz << " at " << t;
    if (!expected_ok) continue;
    EXPECT_EQ(got.year, expected.tm_year + 1900) << tz << " at " << t;
    EXPECT_EQ(got.month, expected.tm_mon + 1) << tz << " at " << t;
    EXPECT_EQ(got.day, expected.tm_mday) << tz << " at " << t;
    EXPECT_EQ(got.hour, expected.tm_hour) << tz << " at " << t;
    EXPECT_EQ(got.minute, expected.tm_min) << tz << " at " << t;
    EXPECT_EQ(got.second, expected.tm_sec) << tz << " at " << t;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Zones, LocalTimeTest,
    ::testing::Values("(unset)", "", "UTC", ":UTC", "America/New_York", ":Europe/Berlin", "Australia/Lord_Howe",
                      "/usr/share/zoneinfo/Asia/Tokyo", "right/Europe/London", "EST5EDT", "CET-1CEST,M3.5.0,M10.5.0/3",
                      "EST5EDT4,J60/1:30,300/-1", "XYZ3ABC,M3.2.0/-2,M11.1.0/26", "EST5EDT,M13.1.0,M3.6.0",
                      "EST5EDT,M0.0.0,M12.9.9", "<+0330>-3:30", "No/Such_Zone", "!!", "Nowhere"),
    [](const ::testing::TestParamInfo<const char*>& param) {
      // The index keeps names unique and non-empty once odd characters turn into underscores: the
      // empty TZ becomes z1 and ":UTC" becomes z3_UTC.
      std::string name = "z" + std::to_string(param.index);
      for (const char* p = param.param; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

}  // namespace
