// A virtual clock for tests: time stands still until the test (or a door
// pause or wait) moves it, so minutes of waiting run in an instant.
#pragma once

#include <cstdint>

#include "os/clock.h"

class FakeClock : public VirtualClockSource {
 public:
  // Installs itself as the door's clock; the destructor puts the real one back.
  FakeClock();
  ~FakeClock() override;

  // Sets the wall clock (the monotonic clock is not moved).
  void SetLocal(int year, int month, int day, int hour, int minute, int second = 0);
  // Moves both clocks forward.
  void Advance(std::int64_t ms);
  // The wall clock jumps (daylight saving, NTP) without the monotonic one.
  void JumpWall(std::int64_t seconds);

  // Milliseconds slept through Sleep() so far.
  std::int64_t slept_ms() const { return slept_ms_; }

  LocalTime Local() override;
  std::int64_t EpochSeconds() override { return wall_ms_ / 1000; }
  std::int64_t MonotonicMs() override { return mono_ms_; }
  void Sleep(int ms) override;

 private:
  std::int64_t wall_ms_;   // milliseconds since 1970 in local time
  std::int64_t mono_ms_ = 1000000;
  std::int64_t slept_ms_ = 0;
};
