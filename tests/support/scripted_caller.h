// A caller who answers what the door shows, for whole conversations of the
// door (menu, questions, farewells) run in-process on the virtual clock.
//
// Each step waits until a text has reached the caller, then acts: types keys
// on the line or on the sysop's keyboard, or hangs up. The steps run while
// the door sleeps (an idle key wait or a pause), the moment a real caller
// would act, so an answer is never thrown away by the door's input flush
// before the prompt it answers.
//
// A dialogue whose prompts need not be named can be given as plain answers
// instead: each time the door sleeps with nothing left to read, the next
// answer is typed, and once they are used up the caller hangs up. A test can
// still type ahead on purpose by putting two answers in one.
//
// The caller's line is a socket pair whose door end stays open here, as the
// BBS keeps its own handle on the connection: the caller sees end of file
// only when the door itself drops the line, not merely because the door let
// go of it.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "door/info/door_info.h"
#include "os/clock.h"
#include "support/door_harness.h"
#include "support/fake_clock.h"

class ScriptedCaller : public VirtualClockSource {
 public:
  // Sits in front of the harness's clock (every reading and sleep goes
  // through to it) until destroyed; calls the harness's door on its line and
  // types local keys on its keyboard.
  explicit ScriptedCaller(DoorHarness& harness);
  ~ScriptedCaller() override;
  ScriptedCaller(const ScriptedCaller&) = delete;
  ScriptedCaller& operator=(const ScriptedCaller&) = delete;

  // Starts the door as a remote call at 2400 BPS on this caller's line
  // (after the harness has set the door up).
  void StartRemote(std::uint8_t graphics, std::int32_t seconds = 3600);

  // Steps, in order. Each one's text is looked for after the place where the
  // previous step's text was found, so a prompt shown again matches again.
  ScriptedCaller& When(const std::string& seen, const std::string& keys);
  ScriptedCaller& WhenLocal(const std::string& seen, const std::string& keys);
  ScriptedCaller& HangUpWhen(const std::string& seen);

  // Answers typed one per door wait, in order, replacing any not yet
  // typed; the caller hangs up at the first wait after the last one has
  // been read.
  void Answers(const std::vector<std::string>& answers);

  // Everything the caller has received (the door's pending output is sent
  // first).
  const std::string& Received();
  // Bytes typed directly, outside the script.
  void Types(const std::string& bytes);

  // Steps not yet taken.
  std::size_t StepsLeft() const { return steps_.size() - next_; }
  // Virtual time (monotonic ms) at which step i acted; -1 while it has not.
  std::int64_t ActedAt(std::size_t i) const { return steps_[i].acted_at; }
  // True once the door has dropped the line: the caller's read gives end of
  // file. The door end is still held here, so only a hang-up does this.
  bool LineDropped();
  // The door's end of the line.
  int door_fd() const { return door_fd_; }

  LocalTime Local() override { return clock_.Local(); }
  std::int64_t EpochSeconds() override { return clock_.EpochSeconds(); }
  std::int64_t MonotonicMs() override { return clock_.MonotonicMs(); }
  void Sleep(int ms) override;

 private:
  enum class Act { kLine, kLocal, kHangUp };
  struct Step {
    std::string seen;
    Act act;
    std::string keys;
    std::int64_t acted_at = -1;
  };

  ScriptedCaller& Add(const std::string& seen, Act act, const std::string& keys);
  void Read();
  void TakeSteps();
  void Answer();
  void HangUp();

  FakeClock& clock_;
  DoorInfo& door_;  // the door it calls
  Line& line_;  // the door's line
  Keyboard& keyboard_;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  std::size_t searched_from_ = 0;  // where the next step's text is looked for
  std::deque<std::string> answers_;
  bool answering_ = false;
  std::string received_;
  bool eof_ = false;
  int caller_fd_ = -1;
  int door_fd_ = -1;
};
