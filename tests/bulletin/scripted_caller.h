// A caller who answers only when the door waits for them: each time the
// door sleeps (an idle pass of its key wait, or a pause) with nothing left
// to read, the next answer is typed on the line. Keys the door throws away before it reads a
// prompt (type-ahead) are therefore never lost by accident, and a test can
// still type ahead on purpose by putting two answers in one.
//
// Installs itself as the door's clock (a virtual one: the door's time moves
// only while it sleeps). Construct it after the harness.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "support/door_harness.h"
#include "support/fake_clock.h"

class ScriptedCaller : public FakeClock {
 public:
  explicit ScriptedCaller(DoorHarness& door) : door_(door) {}

  // The answers in order; once they are used up (and read) the caller
  // hangs up at the door's next wait.
  void Answers(const std::vector<std::string>& answers);
  // Everything the caller has received so far.
  std::string Received();

  void Sleep(int ms) override;

 private:
  DoorHarness& door_;
  std::deque<std::string> answers_;
  bool armed_ = false;
  std::string received_;
};
