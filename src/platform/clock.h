// The one clock of the door: time of day, date, the watchdogs' elapsed
// seconds and every pause. Tests install a virtual source that they move by
// hand, so minutes of waiting run in an instant.
#pragma once

#include <cstdint>

struct LocalTime {
  int year, month, day;              // month 1..12, day 1..31
  int hour, minute, second, hundredths;
};

LocalTime ClockLocalTime();

// Milliseconds of a clock that never jumps (not the wall clock).
std::int64_t ClockMonotonicMs();

// Sleep without doing anything else. Door pauses use HostPause (wait.h).
void ClockSleepMs(int ms);

struct ClockSource {
  virtual ~ClockSource() = default;
  virtual LocalTime Local() = 0;
  virtual std::int64_t MonotonicMs() = 0;
  virtual void Sleep(int ms) = 0;
  // A virtual source: waits never block, they move the clock instead.
  virtual bool IsVirtual() const = 0;
};

// nullptr puts the system clock back.
void ClockSetSource(ClockSource* source);
ClockSource* ClockCurrentSource();
