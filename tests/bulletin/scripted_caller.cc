#include "scripted_caller.h"

#include "door/link/door_info.h"
#include "platform/line.h"

void ScriptedCaller::Answers(const std::vector<std::string>& answers) {
  answers_.assign(answers.begin(), answers.end());
  armed_ = true;
}

std::string ScriptedCaller::Received() {
  received_ += door_.CallerReceived();
  return received_;
}

void ScriptedCaller::Sleep(int ms) {
  FakeClock::Sleep(ms);
  // Inside a stalled write the line is busy: looking at it then would
  // re-enter it.
  if (!armed_ || LineHasOutputPending()) return;
  received_ += door_.CallerReceived();
  // The last answer is still being read (or waits for a pause to end).
  if ((LineStatus(DoorInfo.ComPort - 1) & kStatusDataReady) != 0) return;
  if (answers_.empty()) {
    door_.CallerHangsUp();
    armed_ = false;
    return;
  }
  door_.CallerTypes(answers_.front());
  answers_.pop_front();
}
