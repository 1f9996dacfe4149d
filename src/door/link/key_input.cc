#include "door/link/key_input.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "door/display/output_core.h"
#include "door/info/door.h"
#include "door/link/environment.h"
#include "door/link/serial_link.h"
#include "door/link/watchdogs.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/line.h"
#include "platform/wait.h"
#include "util/text_layout.h"

namespace {

constexpr char kEsc = 27;
constexpr char kDel = 127;

enum class Side { kNone, kLocal, kRemote };

void DropReceived(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) LineReceive();
}

// Waits a moment for more of a caller's escape sequence, the watchdogs
// running; false once the moment has passed or the caller is gone.
bool AwaitSequenceByte(std::int64_t since_ms) {
  const std::int64_t left = since_ms + kEscapeTimeoutMs - ClockMonotonicMs();
  if (left <= 0 || !(LineStatus() & kStatusCarrier)) return false;
  HostWaitForInput(static_cast<int>(left));
  WatchWithoutKey();
  return DoorInfo.Call.LinkUp;
}

// A caller's cursor and function keys arrive as escape sequences. After
// an ESC from the caller, the bytes that complete its sequence are taken
// off the line too when they follow within a moment of each other, so the
// whole sequence is the one ESC key. A byte that cannot belong to it stays
// for the next key; so does the introducer of an ESC [ or ESC O typed by
// hand. An overlong sequence is swallowed up to its final byte. True when
// the sequence taken was a cursor position report.
bool TakeRestOfSequence() {
  std::string sequence(1, kEsc);
  std::size_t looked = 0;  // bytes after the ESC in sequence, not yet taken
  std::int64_t since = ClockMonotonicMs();
  bool swallowing = false;
  for (;;) {
    std::uint8_t byte = 0;
    if (!LinePeek(looked, byte)) {
      if (AwaitSequenceByte(since)) continue;
      DropReceived(sequence.size() == 2 && !swallowing ? 0 : looked);
      return false;
    }
    since = ClockMonotonicMs();
    sequence += static_cast<char>(byte);
    ++looked;
    const KeySequenceVerdict verdict = KeySequenceClassify(sequence, false);
    if (verdict.state == KeySequenceState::kBroken) {
      DropReceived(looked - 1);
      return false;
    }
    if (verdict.state == KeySequenceState::kDone) {
      DropReceived(looked);
      int row = 0, column = 0;
      return !swallowing && KeyPositionReport(sequence, row, column);
    }
    if (sequence.size() >= kKeySequenceMax) {
      // Kept short: the classifier only needs the introducer and the tail.
      DropReceived(looked);
      looked = 0;
      sequence.erase(2, sequence.size() - 3);
      swallowing = true;
    }
  }
}

// An answer the door stopped waiting for, whole at the head of what the
// caller sent, is taken off the line unseen; true when one was.
bool DropOwedAnswer() {
  if (DoorInfo.Call.AnswersOwed == 0) return false;
  std::string head;
  std::uint8_t byte = 0;
  while (head.size() < kKeySequenceMax && LinePeek(head.size(), byte)) {
    head += static_cast<char>(byte);
    if (head[0] != kEsc || (head.size() > 2 && byte >= 0x40 && byte <= 0x7E)) break;
  }
  int row = 0, column = 0;
  if (!KeyPositionReport(head, row, column)) return false;
  DropReceived(head.size());
  --DoorInfo.Call.AnswersOwed;
  return true;
}

// Takes one key from whichever side has one; kNone when none was taken.
// With whole_sequences, a caller's escape sequence is taken as one ESC.
Side TakeKey(char& key, bool whole_sequences) {
  Side side;
  if (DoorInfo.Switches.LocalInput && KeyboardKeyPressed()) {
    key = static_cast<char>(KeyboardReadKey());
    side = Side::kLocal;
  } else if (DoorInfo.Call.BaudRate != 0 && DoorInfo.Switches.RemoteInput && RemoteKeyReady()) {
    key = static_cast<char>(LineReceive());
    side = Side::kRemote;
    if (key == kEsc && whole_sequences && TakeRestOfSequence() && DoorInfo.Call.AnswersOwed > 0) {
      --DoorInfo.Call.AnswersOwed;  // an answer that came in pieces
      key = '\0';
      return Side::kNone;
    }
  } else {
    return Side::kNone;
  }
  DoorInfo.Clocks.IdleSeconds = 0;
  return side;
}

void EndOnSignals() {
  // SIGTERM or SIGINT, or the sysop's own terminal hanging up on a local
  // call: the run ends at once, through the normal way out.
  if (HostTerminateRequested() || (DoorInfo.Call.BaudRate == 0 && HostHangupSignalled()))
    throw DoorCallEnded(CallEnd::kSignalled);
}

// One pass of the wait loop: clock, key, idle wait, watchdogs.
char WaitPass(Side& side, bool whole_sequences) {
  WatchdogClockStep();
  char key = '\0';
  side = TakeKey(key, whole_sequences);
  if (side == Side::kNone) {
    // Idle: sleep until input or the next tick; during ANSI detection
    // only about a millisecond, so the answer is seen as it arrives.
    if (DoorInfo.Switches.IdleRelease) ReleaseTimeSlice();
    else HostWaitForInput(1);
  }
  EndOnSignals();
  WatchdogChecks();
  return key;
}

// A key as GetKey waits for it. extended tells that it is the scan code of
// a local extended key, whose NUL came on the pass before.
char NextKey(bool& extended) {
  extended = false;
  DoorGate();
  if (DoorInfo.DoorResult != kResultDone) return '\0';
  DoorInfo.Clocks.IdleWarned = false;
  // A single look (WaitForKey off, as PollKey makes it) takes the caller's
  // bytes one by one: ANSI detection reads its answer that way.
  const bool whole_sequences = DoorInfo.Switches.WaitForKey;
  bool after_local_nul = false;
  char key;
  Side side;
  do {
    key = WaitPass(side, whole_sequences);
    if (side != Side::kNone) {
      extended = after_local_nul && side == Side::kLocal;
      after_local_nul = key == '\0' && side == Side::kLocal;
    }
  } while (key == '\0' && DoorInfo.Switches.WaitForKey);
  return key;
}

// DEL is what most terminals send for their backspace key.
bool IsEditingKey(char key) { return key == 8 || key == kDel || key == 13 || key == 24 || key == 25; }

char ReadLineKey(std::size_t length, std::size_t maximum, bool capitals) {
  for (;;) {
    bool extended = false;
    char key = NextKey(extended);
    if (!DoorInfo.Call.LinkUp) return '\0';
    if (extended) continue;  // a local cursor or function key: no letter
    if (length >= maximum) {
      if (IsEditingKey(key)) return key;
      continue;
    }
    if (capitals) key = UpperKey(key);
    if (IsEditingKey(key) || key == 9 || (key != '\0' && CharInString(key, DoorInfo.Switches.AllowedChars)))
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
  bool extended = false;
  return NextKey(extended);
}

char PollKey() {
  const bool wait = DoorInfo.Switches.WaitForKey;
  DoorInfo.Switches.WaitForKey = false;
  const char key = GetKey();
  DoorInfo.Switches.WaitForKey = wait;
  DoorInfo.Clocks.IdleSeconds = 0;
  return key;
}

bool RemoteKeyReady() {
  DoorGate();
  if (DoorInfo.DoorResult != kResultDone || DoorInfo.Call.BaudRate == 0) return false;
  const bool ready = (LineStatus() & kStatusDataReady) != 0;
  if (!ready || !DropOwedAnswer()) return ready;
  return (LineStatus() & kStatusDataReady) != 0;
}

bool KeyReady() { return KeyboardKeyPressed() || RemoteKeyReady(); }

void FlushInput() {
  DoorGate();
  if (DoorInfo.DoorResult != kResultDone) return;
  KeyboardDiscardWaiting();
  if (DoorInfo.Call.BaudRate != 0) LinePurgeInput();
}

void DrainOutput() {
  DoorGate();
  if (DoorInfo.DoorResult != kResultDone || DoorInfo.Call.BaudRate == 0) return;
  LineFlushOutput();
}

Text InputLine(int maximum, bool capitals) {
  const std::size_t limit = static_cast<std::size_t>(std::clamp(maximum, 0, 80));
  BoundedText<80> line = DoorInfo.Switches.InputPreset;
  DoorInfo.Switches.InputPreset = "";
  while (DoorInfo.Call.LinkUp) {
    const char key = ReadLineKey(line.size(), limit, capitals);
    if (key == 13 || !DoorInfo.Call.LinkUp) break;
    if (key == 8 || key == kDel) {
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
      DoorWrite(std::string(1, DoorInfo.Switches.EchoChar != '\0' ? DoorInfo.Switches.EchoChar : key));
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
