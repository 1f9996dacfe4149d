// The caller's terminal at the end of a slow link: its bytes are typed once
// the door has waited delay_ms on the virtual clock. Counts the door's waits.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "os/clock.h"
#include "support/door_harness.h"

class SlowTerminal : public VirtualClockSource {
 public:
  SlowTerminal(DoorHarness& door, std::string answer, std::int64_t delay_ms)
      : door_(door), answer_(std::move(answer)), due_(door.clock.MonotonicMs() + delay_ms) {
    ClockSetSource(this);
  }
  ~SlowTerminal() override { ClockSetSource(&door_.clock); }
  SlowTerminal(const SlowTerminal&) = delete;
  SlowTerminal& operator=(const SlowTerminal&) = delete;

  LocalTime Local() override { return door_.clock.Local(); }
  std::int64_t EpochSeconds() override { return door_.clock.EpochSeconds(); }
  std::int64_t MonotonicMs() override { return door_.clock.MonotonicMs(); }
  void Sleep(int ms) override {
    ++waits;
    door_.clock.Sleep(ms);
    if (arrived_at < 0 && !answer_.empty() && MonotonicMs() >= due_) {
      door_.CallerTypes(answer_);
      arrived_at = MonotonicMs();
    }
  }

  int waits = 0;
  std::int64_t arrived_at = -1;

 private:
  DoorHarness& door_;
  std::string answer_;
  std::int64_t due_;
};
