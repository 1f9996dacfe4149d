// The door's local time against the C library's localtime_r, the same
// moments in the same zones: zone files (transitions, a rule at the end,
// leap seconds), POSIX rules, TZ unset, empty and naming no file.
#include "platform/zone_time.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr const char* kZoneDirectory = "/usr/share/zoneinfo";

std::string Fields(const std::tm& t) {
  return std::to_string(t.tm_year) + "-" + std::to_string(t.tm_mon) + "-" + std::to_string(t.tm_mday) + " " +
         std::to_string(t.tm_hour) + ":" + std::to_string(t.tm_min) + ":" + std::to_string(t.tm_sec) + " wday " +
         std::to_string(t.tm_wday) + " yday " + std::to_string(t.tm_yday) + " dst " + std::to_string(t.tm_isdst) +
         " off " + std::to_string(t.tm_gmtoff);
}

class ZoneTimeTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const char* old = getenv("TZ");
    had_tz_ = old != nullptr;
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

// The moments compared: a sweep over two centuries, every hour of three
// recent years, far ones, and each second around every change of offset
// that the sweep finds.
std::vector<std::int64_t> Moments() {
  std::vector<std::int64_t> moments;
  for (std::int64_t t = -2208988800LL; t < 4102444800LL; t += 7 * 86400 + 3 * 3600 + 17) moments.push_back(t);
  for (std::int64_t t = 1672531200LL; t < 1767225600LL; t += 3600) moments.push_back(t);
  std::mt19937_64 random(42);
  for (int i = 0; i < 2000; ++i) moments.push_back(static_cast<std::int64_t>(random() % (1ULL << 40)) - (1LL << 39));
  // The seconds around two leap seconds, as a zone that counts them numbers them.
  for (std::int64_t t = 78796790; t < 78796830; ++t) moments.push_back(t);
  for (std::int64_t t = 1483228810; t < 1483228850; ++t) moments.push_back(t);
  for (std::int64_t t : {0LL, -1LL, 2147483647LL, 2147483648LL, -2147483648LL, 253402300799LL}) moments.push_back(t);
  // Changes of offset between samples, found exactly.
  std::vector<std::int64_t> edges;
  const auto offset = [](std::int64_t t) {
    std::tm out{};
    const time_t at = static_cast<time_t>(t);
    localtime_r(&at, &out);
    return out.tm_gmtoff * 2 + out.tm_isdst;
  };
  for (std::size_t i = 1; i < moments.size() && moments[i] > moments[i - 1]; ++i) {
    std::int64_t lo = moments[i - 1], hi = moments[i];
    if (offset(lo) == offset(hi)) continue;
    while (hi - lo > 1) {
      const std::int64_t mid = lo + (hi - lo) / 2;
      (offset(mid) == offset(lo) ? lo : hi) = mid;
    }
    for (std::int64_t d = -2; d <= 2; ++d) edges.push_back(hi + d);
  }
  moments.insert(moments.end(), edges.begin(), edges.end());
  return moments;
}

TEST_P(ZoneTimeTest, GivesWhatLocaltimeGives) {
  const std::string tz = GetParam();
  const bool unset = tz == "(unset)";
  if (unset) unsetenv("TZ");
  else setenv("TZ", tz.c_str(), 1);
  tzset();
  const TimeZone zone = TimeZone::Named(unset ? nullptr : tz.c_str(), kZoneDirectory);
  int differences = 0;
  const std::vector<std::int64_t> moments = Moments();
  for (std::int64_t t : moments) {
    std::tm expected{}, got{};
    const time_t at = static_cast<time_t>(t);
    const bool expected_ok = localtime_r(&at, &expected) != nullptr;
    const bool ok = zone.Convert(t, got);
    ASSERT_EQ(ok, expected_ok) << tz << " at " << t;
    if (!ok) continue;
    if (Fields(got) != Fields(expected) && ++differences <= 5)
      ADD_FAILURE() << tz << " at " << t << ": " << Fields(got) << " against " << Fields(expected);
  }
  EXPECT_EQ(differences, 0) << tz << " over " << moments.size() << " moments";
}

INSTANTIATE_TEST_SUITE_P(
    Zones, ZoneTimeTest,
    ::testing::Values("(unset)", "", "UTC", ":UTC", "America/New_York", ":Europe/Berlin", "Europe/Dublin",
                      "Australia/Lord_Howe", "Asia/Kolkata", "Pacific/Apia", "America/Sao_Paulo",
                      "/usr/share/zoneinfo/Asia/Tokyo", "right/Europe/London", "EST5EDT",
                      "CET-1CEST,M3.5.0,M10.5.0/3", "AEST-10AEDT,M10.1.0,M4.1.0/3", "<+0330>-3:30",
                      "NZST-12NZDT,M9.5.0,M4.1.0/3", "EST5EDT4,J60/1:30,300/-1", "XYZ3ABC,M3.2.0/-2,M11.1.0/26",
                      "JST-9", "No/Such_Zone", "!!", "Nowhere"),
    [](const ::testing::TestParamInfo<const char*>& info) {
      std::string name = "z" + std::to_string(info.index);
      for (const char* p = info.param; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

}  // namespace
