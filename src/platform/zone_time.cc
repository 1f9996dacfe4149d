/*
 * Turns a moment into local calendar fields, taking the offset from a zone file's tables or from a
 * POSIX rule. FromEnvironment hands TZ and TZDIR to Named, which tries a file first and parses the
 * text as a rule when none can be read. Convert then searches the tables that ReadFile stored, or
 * lets ComputeWithPosix work out the year's two changes with ChangeIn; times past the last
 * transition use the rule at the file's end, if it has one. The parsers advance the caller's
 * pointer as they read, so ParsePosix calls them in the order of the text.
 */
#include "platform/zone_time.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdlib>

#include "platform/read_whole.h"

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr const char* kDefaultZoneFile = "/etc/localtime";
constexpr const char* kDefaultZoneDirectory = "/usr/share/zoneinfo";
constexpr std::size_t kZoneFileLimit = 1 << 20;

// The first index is 1 for leap years. The thirteenth entry lets ChangeIn get December's length as
// a difference, like any other month's.
const int kDaysBeforeMonth[2][13] = {{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
                                     {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};

bool IsLeap(std::int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  // Counting years from March puts the leap day last, so one formula covers the month lengths. For
  // 1970-01-01 y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 -
  // 719468 is 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The moment as UTC plus offset, broken down; false when the year does not
// fit in tm_year.
bool BreakDown(std::int64_t when, long offset, std::tm& out) {
  const std::int64_t local = when + offset;
  std::int64_t days = local / kSecondsPerDay;
  std::int64_t rest = local % kSecondsPerDay;
  // Division rounds toward zero, so moments before 1970 borrow a day: -1 gives rest 86399 and day
  // -1, which is 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += kSecondsPerDay;
    --days;
  }
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Leap days are taken out before dividing, or the last day of a leap year would land in the
  // next: doe 1460 gives 1459 / 365 = 3, not 4.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const std::int64_t year = yoe + era * 400 + (month <= 2);
  if (year - 1900 < -2147483647 - 1 || year - 1900 > 2147483647) return false;
  out.tm_year = static_cast<int>(year - 1900);
  out.tm_mon = month - 1;
  out.tm_mday = day;
  out.tm_hour = static_cast<int>(rest / 3600);
  out.tm_min = static_cast<int>(rest / 60 % 60);
  out.tm_sec = static_cast<int>(rest % 60);
  // Day 0 was a Thursday, hence the 4.
  std::int64_t weekday = (4 + days) % 7;
  out.tm_wday = static_cast<int>(weekday < 0 ? weekday + 7 : weekday);
  out.tm_yday = kDaysBeforeMonth[IsLeap(year)][month - 1] + day - 1;
  return true;
}

// Up to three numbers "h[:m[:s]]", each as many digits as there are; false
// when there is no first number.
bool ParseClock(const char*& p, long& h, long& m, long& s) {
  // Parts that are absent keep the caller's values; ParseRule relies on this for its 02:00:00
  // default.
  long* parts[3] = {&h, &m, &s};
  if (!IsDigit(*p)) return false;
  for (int i = 0; i < 3; ++i) {
    if (i > 0 && !(p[0] == ':' && IsDigit(p[1]))) break;
    if (i > 0) ++p;
    long value = 0;
    // Capped at each digit so that a long number cannot overflow, while all its digits are still
    // consumed.
    for (; IsDigit(*p); ++p) value = std::min<long>(value * 10 + (*p - '0'), 1000000);
    *parts[i] = value;
  }
  return true;
}

// Steps over a zone abbreviation without keeping it: three or more letters, or a quoted form such
// as <+03> that also takes digits and signs. p moves only when the name is accepted.
bool ParseName(const char*& p) {
  const char* q = p;
  while (IsLetter(*q)) ++q;
  if (q - p >= 3) {
    p = q;
    return true;
  }
  q = p;
  if (*q++ != '<') return false;
  const char* start = q;
  while (IsLetter(*q) || IsDigit(*q) || *q == '+' || *q == '-') ++q;
  if (*q != '>' || q - start < 3) return false;
  p = q + 1;
  return true;
}

// The offset east of UTC; a missing standard offset fails, a missing DST
// offset is an hour after standard time.
bool ParseOffset(const char*& p, int which, long offset[2]) {
  if (which == 0 && (*p == '\0' || (*p != '+' && *p != '-' && !IsDigit(*p)))) return false;
  // POSIX counts offsets west of Greenwich as positive, so the sign is turned round: CET-1 gives
  // 3600 and EST5 gives -18000.
  long sign = -1;
  if (*p == '+' || *p == '-') sign = *p++ == '-' ? 1 : -1;
  long h = 0, m = 0, s = 0;
  if (ParseClock(p, h, m, s)) {
    offset[which] = sign * (std::min(s, 59L) + std::min(m, 59L) * 60 + std::min(h, 24L) * 3600);
  } else if (which == 0) {
    offset[0] = 0;
    return false;
  } else {
    offset[1] = offset[0] + 3600;
  }
  return true;
}

// Reads one change with its leading comma and moves text only on success. In ",M3.5.0,M10.5.0/3"
// the first call stops at the second comma with seconds 7200, and the second reads to the end with
// 10800.
bool ParseRule(const char*& text, int which, TimeZone::Rule& rule) {
  const char* p = text;
  if (*p == ',') ++p;
  if (*p == 'J' || IsDigit(*p)) {
    rule.kind = *p == 'J' ? TimeZone::Rule::kJulianDay : TimeZone::Rule::kDayFromZero;
    if (rule.kind == TimeZone::Rule::kJulianDay && !IsDigit(*++p)) return false;
    long day = 0;
    for (; IsDigit(*p); ++p) day = std::min<long>(day * 10 + (*p - '0'), 1000);
    if (day > 365 || (rule.kind == TimeZone::Rule::kJulianDay && day == 0)) return false;
    rule.day = static_cast<int>(day);
  } else if (*p == 'M') {
    rule.kind = TimeZone::Rule::kMonthWeekDay;
    long fields[3] = {0, 0, 0};
    ++p;
    for (int i = 0; i < 3; ++i) {
      if (i > 0 && *p++ != '.') return false;
      if (!IsDigit(*p)) return false;
      for (; IsDigit(*p); ++p) fields[i] = std::min<long>(fields[i] * 10 + (*p - '0'), 100000);
    }
    if (fields[0] < 1 || fields[0] > 12 || fields[1] < 1 || fields[1] > 5 || fields[2] > 6) return false;
    rule.month = static_cast<int>(fields[0]);
    rule.week = static_cast<int>(fields[1]);
    rule.day = static_cast<int>(fields[2]);
  } else if (*p == '\0') {
    // No rule given: the United States' since 2007, M3.2.0,M11.1.0.
    rule.kind = TimeZone::Rule::kMonthWeekDay;
    rule.month = which == 0 ? 3 : 11;
    rule.week = which == 0 ? 2 : 1;
    rule.day = 0;
  } else {
    return false;
  }
  if (*p != '\0' && *p != '/' && *p != ',') return false;
  if (*p == '/') {
    ++p;
    if (*p == '\0') return false;
    const bool negative = *p == '-';
    p += negative;
    long h = 2, m = 0, s = 0;
    ParseClock(p, h, m, s);
    rule.seconds = (negative ? -1 : 1) * (h * 3600 + m * 60 + s);
  } else {
    rule.seconds = 2 * 3600;
  }
  text = p;
  return true;
}

// When the rule's change falls in year, in seconds since the epoch. Years
// up to 1970 count from the epoch itself, as the C library counts them.
std::int64_t ChangeIn(const TimeZone::Rule& rule, long offset, std::int64_t year) {
  std::int64_t t = year > 1970 ? DaysFromCivil(year, 1, 1) * kSecondsPerDay : 0;
  switch (rule.kind) {
    case TimeZone::Rule::kJulianDay:
      t += (rule.day - 1) * kSecondsPerDay;
      // J days leave 29 February uncounted, so from J60 (1 March) on a leap year needs one day
      // more.
      if (rule.day >= 60 && IsLeap(year)) t += kSecondsPerDay;
      break;
    case TimeZone::Rule::kDayFromZero:
      t += rule.day * kSecondsPerDay;
      break;
    case TimeZone::Rule::kMonthWeekDay: {
      // before[-1] is the number of days ahead of the month, and before[0] - before[-1] is the
      // month's length.
      const int* before = &kDaysBeforeMonth[IsLeap(year)][rule.month];
      t += before[-1] * kSecondsPerDay;
      // The weekday of the month's first day (Zeller's congruence).
      const std::int64_t m1 = (rule.month + 9) % 12 + 1;
      const std::int64_t yy0 = rule.month <= 2 ? year - 1 : year;
      const std::int64_t yy1 = yy0 / 100, yy2 = yy0 % 100;
      // The sum can be negative. For March 2024 it is 2 + 1 + 24 + 6 + 5 - 40 = -2, which becomes
      // 5, a Friday.
      std::int64_t dow = ((26 * m1 - 2) / 10 + 1 + yy2 + yy2 / 4 + yy1 / 4 - 2 * yy1) % 7;
      if (dow < 0) dow += 7;
      std::int64_t d = rule.day - dow;
      if (d < 0) d += 7;
      for (int i = 1; i < rule.week; ++i) {
        // Week 5 means the last such weekday, so the steps stop at the month's end. For M10.5.0 in
        // 2024, d starts at 5 (6 October) and goes to 12, 19 and 26; 33 is past the 31 days, which
        // leaves 27 October.
        if (d + 7 >= before[0] - before[-1]) break;
        d += 7;
      }
      t += d * kSecondsPerDay;
      break;
    }
  }
  // The rule gives local time as it runs before the change, so offset must be the one in force
  // until then: standard for the start of DST, DST for its end. 02:00 at offset 3600 is 01:00 UTC.
  return t - offset + rule.seconds;
}

std::int64_t BigEndian(const unsigned char* p, int width) {
  std::uint64_t v = 0;
  for (int i = 0; i < width; ++i) v = v << 8 | p[i];
  // The 32-bit cast carries the sign over: ff ff f1 f0 is -3600.
  if (width == 4) return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  return static_cast<std::int64_t>(v);
}

}  // namespace

TimeZone::TimeZone() = default;

TimeZone::Posix TimeZone::ParsePosix(const char* text) {
  Posix p;
  const char* at = text;
  if (!(ParseName(at) && ParseOffset(at, 0, p.offset))) return p;
  if (*at == '\0') {
    // Equal offsets make both default changes fall at the same moment, which means no DST. With
    // EST5 and offset[1] left at 0, the end would come five hours before the start and nearly the
    // whole year would count as DST.
    p.offset[1] = p.offset[0];
    return p;
  }
  if (ParseName(at)) ParseOffset(at, 1, p.offset);
  if (ParseRule(at, 0, p.change[0])) ParseRule(at, 1, p.change[1]);
  return p;
}

bool TimeZone::ComputeWithPosix(const Posix& p, std::int64_t when, std::tm& out) {
  std::tm utc{};
  if (!BreakDown(when, 0, utc)) return false;
  const std::int64_t year = 1900 + static_cast<std::int64_t>(utc.tm_year);
  const std::int64_t starts = ChangeIn(p.change[0], p.offset[0], year);
  const std::int64_t ends = ChangeIn(p.change[1], p.offset[1], year);
  // South of the equator DST starts late in the year and ends early, so it covers both ends of the
  // year. Equal moments give false throughout.
  const bool dst = starts > ends ? (when < ends || when >= starts) : (when >= starts && when < ends);
  if (!BreakDown(when, p.offset[dst], out)) return false;
  out.tm_isdst = dst;
  out.tm_gmtoff = p.offset[dst];
  return true;
}

// Every failure returns before a member is changed, so Named can still use the same zone for a
// rule or as UTC.
bool TimeZone::ReadFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string bytes;
  if (ReadWholeAndClose(fd, bytes, kZoneFileLimit) != 0) return false;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  std::size_t at = 0;
  // One block of the file: its header's counts, then its data.
  struct Counts {
    std::int64_t ut, std, leap, time, type, chars;
  };
  const auto header = [&](Counts& c) {
    if (size - at < 44 || bytes.compare(at, 4, "TZif") != 0) return false;
    const unsigned char* h = data + at + 20;
    c = {BigEndian(h, 4), BigEndian(h + 4, 4), BigEndian(h + 8, 4), BigEndian(h + 12, 4), BigEndian(h + 16, 4),
         BigEndian(h + 20, 4)};
    at += 44;
    // Convert needs at least one type to fall back on, and type numbers are single bytes, hence
    // 256 at most.
    return c.ut >= 0 && c.std >= 0 && c.leap >= 0 && c.time >= 0 && c.type > 0 && c.type <= 256 && c.chars >= 0 &&
           c.time <= (1 << 20) && c.leap <= (1 << 20) && c.chars <= (1 << 20);
  };
  const auto length = [](const Counts& c, int width) {
    // A transition is a time plus a one-byte type number; a type is a 4-byte offset, a DST flag
    // and a name index; a leap second is a time plus a 4-byte correction.
    return c.time * (width + 1) + c.type * 6 + c.chars + c.leap * (width + 4) + c.std + c.ut;
  };
  Counts c{};
  if (!header(c)) return false;
  const char version = size > 4 ? bytes[4] : '\0';
  int width = 4;
  // From version 2 on the data comes twice; the first block, with 4-byte times, is skipped for the
  // one with 8-byte times.
  if (version >= '2') {
    if (static_cast<std::int64_t>(size - at) < length(c, 4)) return false;
    at += static_cast<std::size_t>(length(c, 4));
    if (!header(c)) return false;
    width = 8;
  }
  // This one check covers all the reads through p below.
  if (static_cast<std::int64_t>(size - at) < length(c, width)) return false;
  const unsigned char* p = data + at;
  std::vector<std::int64_t> transitions(static_cast<std::size_t>(c.time));
  for (auto& t : transitions) t = BigEndian(p, width), p += width;
  std::vector<unsigned char> type_of(p, p + c.time);
  p += c.time;
  std::vector<Type> types(static_cast<std::size_t>(c.type));
  for (auto& t : types) {
    t.offset = static_cast<long>(BigEndian(p, 4));
    if (p[4] > 1 || p[5] >= c.chars) return false;
    t.dst = p[4] != 0;
    p += 6;
  }
  // Convert indexes types_ with these numbers unchecked, so a bad one rejects the file here.
  for (unsigned char t : type_of)
    if (t >= c.type) return false;
  p += c.chars;
  std::vector<Leap> leaps(static_cast<std::size_t>(c.leap));
  for (auto& l : leaps) {
    l.at = BigEndian(p, width);
    l.correction = static_cast<long>(BigEndian(p + width, 4));
    p += width + 4;
  }
  p += c.std + c.ut;
  has_footer_ = false;
  if (width == 8) {
    // "\n" rule "\n" after the data; an empty rule is none.
    const std::size_t start = static_cast<std::size_t>(p - data);
    if (start < size && bytes[start] == '\n') {
      const std::size_t end = bytes.find('\n', start + 1);
      const std::string rule = bytes.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
      // A rule without its closing newline counts as absent.
      if (end != std::string::npos && !rule.empty()) {
        footer_ = ParsePosix(rule.c_str());
        has_footer_ = true;
      }
    }
  }
  transitions_ = std::move(transitions);
  type_of_ = std::move(type_of);
  types_ = std::move(types);
  leaps_ = std::move(leaps);
  use_file_ = true;
  return true;
}

TimeZone TimeZone::FromEnvironment() {
  const char* dir = std::getenv("TZDIR");
  return Named(std::getenv("TZ"), dir && *dir ? dir : kDefaultZoneDirectory);
}

TimeZone TimeZone::Named(const char* tz, const std::string& tzdir) {
  TimeZone zone;
  if (tz && *tz == '\0') tz = "Universal";
  if (tz && *tz == ':') ++tz;
  const std::string file = tz ? tz : kDefaultZoneFile;
  // A rule such as "CET-1CEST,M3.5.0,M10.5.0/3" is also tried as a file name first. A name with
  // neither a file nor an offset ends as UTC, because ParsePosix then leaves both offsets at 0.
  if (!file.empty() && zone.ReadFile(file[0] == '/' ? file : tzdir + "/" + file)) return zone;
  if (tz == nullptr || *tz == '\0') return zone;  // UTC
  zone.posix_ = ParsePosix(tz);
  return zone;
}

bool TimeZone::Convert(std::int64_t when, std::tm& out) const {
  if (!use_file_) return ComputeWithPosix(posix_, when, out);
  std::size_t type = 0;
  if (transitions_.empty() || when < transitions_.front()) {
    // Before the first transition: the first type of standard time.
    while (type < types_.size() && types_[type].dst) ++type;
    if (type == types_.size()) type = 0;
  } else if (when >= transitions_.back() && has_footer_) {
    std::tm utc{};
    if (BreakDown(when, 0, utc)) return ComputeWithPosix(footer_, when, out);
    // The UTC year does not fit, but the local one still may once the offset is added, so the last
    // type is tried.
    type = type_of_.back();
  } else {
    // The entry before the first later transition is the one in force; a moment equal to a
    // transition already belongs to it. The branches above ensure that such an entry exists.
    const auto after = std::upper_bound(transitions_.begin(), transitions_.end(), when);
    type = type_of_[static_cast<std::size_t>(after - transitions_.begin()) - 1];
  }
  long correction = 0;
  int extra = 0;
  std::size_t i = leaps_.size();
  while (i > 0 && when < leaps_[i - 1].at) --i;
  if (i > 0) {
    --i;
    // Corrections are running totals, so the latest leap second reached is enough.
    correction = leaps_[i].correction;
    // An inserted second repeats 23:59:59 after correction and must show as 60. With a first leap
    // second at 78796800 and correction 1, that moment breaks down as 1972-06-30 23:59:59 UTC and
    // extra makes it :60.
    if (when == leaps_[i].at && ((i == 0 && leaps_[i].correction > 0) ||
                                 (i > 0 && leaps_[i].correction > leaps_[i - 1].correction))) {
      extra = 1;
      // Leap seconds that directly follow one another add up, so the second of two shows as 61.
      while (i > 0 && leaps_[i].at == leaps_[i - 1].at + 1 && leaps_[i].correction == leaps_[i - 1].correction + 1) {
        ++extra;
        --i;
      }
    }
  }
  const Type& t = types_[type];
  if (!BreakDown(when, t.offset - correction, out)) return false;
  // Added after the breakdown, since earlier it would roll over into the next minute.
  out.tm_sec += extra;
  out.tm_isdst = t.dst;
  out.tm_gmtoff = t.offset;
  return true;
}
