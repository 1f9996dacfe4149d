// Local time as the C library's localtime_r gives it, from the same
// sources: the TZ variable (a zone file's name or path, ':' first or not,
// or a POSIX rule such as "CET-1CEST,M3.5.0,M10.5.0/3"; empty means UTC),
// else /etc/localtime; zone names are looked up under TZDIR, else
// /usr/share/zoneinfo. A zone file's transitions, its leap seconds and the
// rule at its end for later times are used as the C library uses them; a
// zone that cannot be read is UTC.
//
// The zone file is read once, with plain reads, and each conversion is
// arithmetic: a call keeps the C library's time zone code and buffered
// files out of its resident pages.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

class TimeZone {
 public:
  // UTC.
  TimeZone();
  // The zone that TZ and TZDIR name now.
  static TimeZone FromEnvironment();
  // The zone that a value of TZ names (nullptr: TZ unset), zone names looked
  // up under tzdir.
  static TimeZone Named(const char* tz, const std::string& tzdir);

  // Fills tm_year .. tm_sec, tm_wday, tm_yday, tm_isdst and tm_gmtoff
  // (tm_zone is left alone) as localtime_r would; false when the year does
  // not fit.
  bool Convert(std::int64_t when, std::tm& out) const;

  struct Rule {  // a day of the year on which the time changes
    enum Kind { kDayFromZero, kJulianDay, kMonthWeekDay } kind = kDayFromZero;
    int day = 0, week = 0, month = 0;
    long seconds = 0;  // the time of day of the change, local time before it
  };
  struct Type {
    long offset = 0;
    bool dst = false;
  };
  struct Leap {
    std::int64_t at = 0;
    long correction = 0;
  };

 private:
  struct Posix {  // a rule in the form of TZ: standard time, else DST between two changes
    long offset[2] = {0, 0};
    Rule change[2];
  };
  static Posix ParsePosix(const char* text);
  static bool ComputeWithPosix(const Posix& p, std::int64_t when, std::tm& out);
  bool ReadFile(const std::string& path);

  bool use_file_ = false;
  Posix posix_;
  std::vector<std::int64_t> transitions_;
  std::vector<unsigned char> type_of_;
  std::vector<Type> types_;
  std::vector<Leap> leaps_;
  bool has_footer_ = false;
  Posix footer_;
};
