// The one clock of the door: time of day, date, the watchdogs' elapsed
// seconds, every pause and every wait for input. Tests install a virtual
// source that they move by hand, so minutes of waiting run in an instant.
#pragma once

#include <cstdint>

struct pollfd;  // <poll.h>

struct LocalTime {
  int year, month, day;              // month 1..12, day 1..31
  int hour, minute, second, hundredths;
};

LocalTime ClockLocalTime();

// A moment of the system's clock (seconds since the epoch, e.g. a file's
// time) in the system's local time, whatever clock source is installed;
// false when its year is beyond reach.
bool SystemLocalTimeAt(std::int64_t seconds, LocalTime& local);

// Seconds since the epoch by the wall clock (for times kept in files).
std::int64_t ClockEpochSeconds();

// Milliseconds of a clock that never jumps (not the wall clock).
std::int64_t ClockMonotonicMs();

// Sleep without doing anything else. Door pauses use HostPause (wait.h).
void ClockSleepMs(int ms);

struct ClockSource {
  virtual ~ClockSource() = default;
  virtual LocalTime Local() = 0;
  virtual std::int64_t EpochSeconds() = 0;
  virtual std::int64_t MonotonicMs() = 0;
  virtual void Sleep(int ms) = 0;
  // Waits up to timeout_ms for one of count descriptors, as poll(2) does:
  // the number ready, 0 once the time has passed, -1 on a failure.
  virtual int Poll(pollfd* fds, int count, int timeout_ms) = 0;
};

// Whether the system's clock is the one in use: only then may a wait sleep
// in the kernel in a call other than Poll (a blocking read).
bool ClockIsTheSystems();

// A clock that is moved by hand (tests, the fuzzer): a wait never blocks.
// It looks at the descriptors and, when none is ready, sleeps the time
// instead, which moves the clock, and looks again.
// Its epoch seconds are its local time read as UTC's.
struct VirtualClockSource : ClockSource {
  std::int64_t EpochSeconds() override;
  int Poll(pollfd* fds, int count, int timeout_ms) override;
};

// Every wait of the door on its descriptors goes through the clock.
int ClockPoll(pollfd* fds, int count, int timeout_ms);

// nullptr puts the system clock back.
void ClockSetSource(ClockSource* source);
