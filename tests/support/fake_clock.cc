/*
 * Keeps wall time as a plain count of milliseconds from local date and time, with no zone
 * involved, beside a monotonic count. Sleeping moves both, as Advance does, and returns at once.
 */
#include "support/fake_clock.h"

#include <ctime>

namespace {

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(int y, int m, int d) {
  // Years start in March here, which puts the leap day last; January and February count to the
  // year before.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

FakeClock::FakeClock() {
  // wall_ms_ has no initializer, so it needs a value before the clock can be read.
  SetLocal(1994, 3, 7, 9, 5, 0);
  ClockSetSource(this);
}

FakeClock::~FakeClock() { ClockSetSource(nullptr); }

void FakeClock::SetLocal(int year, int month, int day, int hour, int minute, int second) {
  wall_ms_ = ((DaysFromCivil(year, month, day) * 24 + hour) * 60 + minute) * 60000 +
             static_cast<std::int64_t>(second) * 1000;
}

void FakeClock::Advance(std::int64_t ms) {
  wall_ms_ += ms;
  mono_ms_ += ms;
}

void FakeClock::JumpWall(std::int64_t seconds) { wall_ms_ += seconds * 1000; }

void FakeClock::Sleep(int ms) {
  if (ms <= 0) return;
  slept_ms_ += ms;
  Advance(ms);
}

LocalTime FakeClock::Local() {
  std::time_t secs = static_cast<std::time_t>(wall_ms_ / 1000);
  std::tm parts{};
  gmtime_r(&secs, &parts);  // wall_ms_ already holds local time
  // Milliseconds become hundredths, cut and not rounded: 999 gives 99.
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
          parts.tm_min,         parts.tm_sec,     static_cast<int>((wall_ms_ % 1000) / 10)};
}
