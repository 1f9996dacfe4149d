#include "door/link/key_input.h"

#include <algorithm>

#include "door/display/output_core.h"
#include "door/link/door_info.h"
#include "door/link/environment.h"
#include "door/link/serial_link.h"
#include "door/link/watchdogs.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/line.h"
#include "platform/wait.h"
#include "util/text_layout.h"

namespace {

int DriverPort() { return DoorInfo.ComPort - 1; }

// Takes one key from whichever side has one; false when none was taken.
bool TakeKey(char& key) {
  if (DoorInfo.LocalInput && KeyboardKeyPressed()) {
    key = DoorInfo.LocalKeyHook(static_cast<char>(KeyboardReadKey()));
  } else if (DoorInfo.BaudRate != 0 && DoorInfo.RemoteInput && RemoteKeyReady()) {
    key = DoorInfo.RemoteKeyHook(static_cast<char>(LineReceive(DriverPort())));
  } else {
    return false;
  }
  DoorInfo.IdleSeconds = 0;
  return true;
}

void EndOnSignals() {
  // SIGTERM or SIGINT, or the sysop's own terminal hanging up on a local
  // call: the run ends at once, through the normal way out.
  if (HostTerminateRequested() || (DoorInfo.BaudRate == 0 && HostHangupSignalled())) DoorExit();
}

// One pass of the wait loop: clock, key, idle wait, watchdogs.
char WaitPass() {
  WatchdogClockStep();
  char key = '\0';
  if (!TakeKey(key)) {
    // Idle: sleep until input or the next tick; during ANSI detection
    // only about a millisecond, so the answer is seen as it arrives.
    if (DoorInfo.IdleRelease) ReleaseTimeSlice();
    else HostWaitForInput(1);
  }
  EndOnSignals();
  WatchdogChecks();
  return key;
}

bool IsEditingKey(char key) { return key == 8 || key == 13 || key == 24 || key == 25; }

char ReadLineKey(std::size_t length, std::size_t maximum, bool capitals) {
  for (;;) {
    char key = GetKey();
    if (!DoorInfo.LinkUp) return '\0';
    if (length >= maximum) {
      if (IsEditingKey(key)) return key;
      continue;
    }
    if (capitals) key = UpperKey(key);
    if (IsEditingKey(key) || key == 9 || (key != '\0' && CharInString(key, DoorInfo.AllowedChars)))
      return key;
  }
}

template <typename Line>
void RubOut(Line& line) {
  EraseBack(1);
  line.pop_back();
}

template <typename Line>
void EraseWord(Line& line) {
  while (!line.empty() && line[line.size() - 1] != ' ') RubOut(line);
  if (!line.empty()) RubOut(line);
}

}  // namespace

char GetKey() {
  DoorGate();
  if (DoorInfo.DoorResult != kResultDone) return '\0';
  DoorInfo.IdleWarned = false;
  char key;
  do {
    key = WaitPass();
  } while (key == '\0' && DoorInfo.WaitForKey);
  return key;
}

char PollKey() {
  const bool wait = DoorInfo.WaitForKey;
  DoorInfo.WaitForKey = false;
  const char key = GetKey();
  DoorInfo.WaitForKey = wait;
  DoorInfo.IdleSeconds = 0;
  return key;
}

bool RemoteKeyReady() {
  DoorGate();
  if (DoorInfo.DoorResult != kResultDone || DoorInfo.BaudRate == 0) return false;
  return (LineStatus(DriverPort()) & kStatusDataReady) != 0;
}

bool KeyReady() { return KeyboardKeyPressed() || RemoteKeyReady(); }

void FlushInput() {
  DoorGate();
  if (DoorInfo.DoorResult != kResultDone) return;
  KeyboardDiscardWaiting();
  if (DoorInfo.BaudRate != 0) LinePurgeInput(DriverPort());
}

void DrainOutput() {
  DoorGate();
  if (DoorInfo.DoorResult != kResultDone || DoorInfo.BaudRate == 0) return;
  LineFlushOutput(DriverPort());
}

Text InputLine(int maximum, bool capitals) {
  const std::size_t limit = static_cast<std::size_t>(std::clamp(maximum, 0, 80));
  BoundedText<80> line = DoorInfo.InputPreset;
  DoorInfo.InputPreset = "";
  while (DoorInfo.LinkUp) {
    const char key = ReadLineKey(line.size(), limit, capitals);
    if (key == 13 || !DoorInfo.LinkUp) break;
    if (key == 8) {
      if (!line.empty()) RubOut(line);
    } else if (key == 9) {
      const std::string blanks = Replicate(" ", std::min<int>(static_cast<int>(limit - line.size()), 5));
      DoorWrite(blanks);
      line += blanks;
    } else if (key == 24) {
      EraseBack(static_cast<int>(line.size()));
      line.clear();
    } else if (key == 25) {
      EraseWord(line);
    } else {
      DoorWrite(std::string(1, DoorInfo.EchoChar != '\0' ? DoorInfo.EchoChar : key));
      line += key;
    }
  }
  return line.str();
}

void WatchWithoutKey() {
  DoorGate();
  if (DoorInfo.DoorResult != kResultDone) return;
  WatchdogClockStep();
  EndOnSignals();
  WatchdogChecks();
}

bool CharInString(char c, const std::string& text) { return text.find(c) != std::string::npos; }
