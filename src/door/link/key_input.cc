#include "door/link/key_input.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/keyboard.h"
#include "door/display/output_core.h"
#include "door/info/door_info.h"
#include "door/link/environment.h"
#include "door/link/serial_link.h"
#include "door/link/watchdogs.h"
#include "host/host.h"
#include "host/wait.h"
#include "os/clock.h"
#include "text/key_decoder.h"
#include "util/text_layout.h"

namespace {

constexpr char kEsc = 27;
constexpr char kDel = 127;

enum class Side { kNone, kLocal, kRemote };

void DropReceived(Link& line, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) line.Receive();
}

// Waits a moment for more of a caller's escape sequence, the watchdogs
// running; false once the moment has passed or the caller is gone.
bool AwaitSequenceByte(DoorInfo& door, std::int64_t since_ms) {
  const std::int64_t left = since_ms + kEscapeTimeoutMs - ClockMonotonicMs();
  if (left <= 0 || !door.line.Carrier()) return false;
  HostWaitForInput(door.line, door.keyboard, static_cast<int>(left));
  WatchWithoutKey(door);
  return door.Call.LinkUp;
}

// A caller's cursor and function keys arrive as escape sequences. After
// an ESC from the caller, the bytes that complete its sequence are taken
// off the line too when they follow within a moment of each other, so the
// whole sequence is the one ESC key. A byte that cannot belong to it stays
// for the next key; so does the introducer of an ESC [ or ESC O typed by
// hand. An overlong sequence is swallowed up to its final byte. True when
// the sequence taken was a cursor position report.
bool TakeRestOfSequence(DoorInfo& door) {
  std::string sequence(1, kEsc);
  std::size_t looked = 0;  // bytes after the ESC in sequence, not yet taken
  std::int64_t since = ClockMonotonicMs();
  bool swallowing = false;
  for (;;) {
    std::uint8_t byte = 0;
    if (!door.line.Peek(looked, byte)) {
      if (AwaitSequenceByte(door, since)) continue;
      DropReceived(door.line, sequence.size() == 2 && !swallowing ? 0 : looked);
      return false;
    }
    since = ClockMonotonicMs();
    sequence += static_cast<char>(byte);
    ++looked;
    const KeySequenceVerdict verdict = KeySequenceClassify(sequence, false);
    if (verdict.state == KeySequenceState::kBroken) {
      DropReceived(door.line, looked - 1);
      return false;
    }
    if (verdict.state == KeySequenceState::kDone) {
      DropReceived(door.line, looked);
      int row = 0, column = 0;
      return !swallowing && KeyPositionReport(sequence, row, column);
    }
    if (sequence.size() >= kKeySequenceMax) {
      // Kept short: the classifier only needs the introducer and the tail.
      DropReceived(door.line, looked);
      looked = 0;
      sequence.erase(2, sequence.size() - 3);
      swallowing = true;
    }
  }
}

// An answer the door stopped waiting for, whole at the head of what the
// caller sent, is taken off the line unseen; true when one was.
bool DropOwedAnswer(DoorInfo& door) {
  if (door.Call.AnswersOwed == 0) return false;
  std::string head;
  std::uint8_t byte = 0;
  while (head.size() < kKeySequenceMax && door.line.Peek(head.size(), byte)) {
    head += static_cast<char>(byte);
    if (head[0] != kEsc || (head.size() > 2 && byte >= 0x40 && byte <= 0x7E)) break;
  }
  int row = 0, column = 0;
  if (!KeyPositionReport(head, row, column)) return false;
  DropReceived(door.line, head.size());
  --door.Call.AnswersOwed;
  return true;
}

// Takes one key from whichever side has one; kNone when none was taken.
// With whole_sequences, a caller's escape sequence is taken as one ESC.
Side TakeKey(DoorInfo& door, char& key, bool whole_sequences) {
  Side side;
  if (door.Switches.LocalInput && door.keyboard.KeyPressed()) {
    key = static_cast<char>(door.keyboard.ReadKey());
    side = Side::kLocal;
  } else if (door.Call.BaudRate != 0 && door.Switches.RemoteInput && RemoteKeyReady(door)) {
    key = static_cast<char>(door.line.Receive());
    side = Side::kRemote;
    if (key == kEsc && whole_sequences && TakeRestOfSequence(door) && door.Call.AnswersOwed > 0) {
      --door.Call.AnswersOwed;  // an answer that came in pieces
      key = '\0';
      return Side::kNone;
    }
  } else {
    return Side::kNone;
  }
  door.Clocks.IdleSeconds = 0;
  return side;
}

void EndOnSignals(DoorInfo& door) {
  // SIGTERM or SIGINT, or the sysop's own terminal hanging up on a local
  // call: the run ends at once, through the normal way out.
  if (HostTerminateRequested() || (door.Call.BaudRate == 0 && HostHangupSignalled()))
    throw DoorCallEnded(door, CallEnd::kSignalled);
}

// One pass of the wait loop: clock, key, idle wait, watchdogs.
char WaitPass(DoorInfo& door, Side& side, bool whole_sequences) {
  WatchdogClockStep(door);
  char key = '\0';
  side = TakeKey(door, key, whole_sequences);
  if (side == Side::kNone) {
    // Idle: sleep until input or the next tick; during ANSI detection
    // only about a millisecond, so the answer is seen as it arrives.
    if (door.Switches.IdleRelease) ReleaseTimeSlice(door);
    else HostWaitForInput(door.line, door.keyboard, 1);
  }
  EndOnSignals(door);
  WatchdogChecks(door);
  return key;
}

// A key as GetKey waits for it. extended tells that it is the scan code of
// a local extended key, whose NUL came on the pass before.
char NextKey(DoorInfo& door, bool& extended) {
  extended = false;
  if (DoorGate(door) != kResultDone) return '\0';
  door.Clocks.IdleWarned = false;
  // A single look (WaitForKey off, as PollKey makes it) takes the caller's
  // bytes one by one: ANSI detection reads its answer that way.
  const bool whole_sequences = door.Switches.WaitForKey;
  bool after_local_nul = false;
  char key;
  Side side;
  do {
    key = WaitPass(door, side, whole_sequences);
    if (side != Side::kNone) {
      extended = after_local_nul && side == Side::kLocal;
      after_local_nul = key == '\0' && side == Side::kLocal;
    }
  } while (key == '\0' && door.Switches.WaitForKey);
  return key;
}

// DEL is what most terminals send for their backspace key.
bool IsEditingKey(char key) { return key == 8 || key == kDel || key == 13 || key == 24 || key == 25; }

char ReadLineKey(DoorInfo& door, std::size_t length, std::size_t maximum, bool capitals) {
  for (;;) {
    bool extended = false;
    char key = NextKey(door, extended);
    if (!door.Call.LinkUp) return '\0';
    if (extended) continue;  // a local cursor or function key: no letter
    if (length >= maximum) {
      if (IsEditingKey(key)) return key;
      continue;
    }
    if (capitals) key = UpperKey(key);
    if (IsEditingKey(key) || key == 9 || (key != '\0' && CharInString(key, door.Switches.AllowedChars)))
      return key;
  }
}

template <typename Line>
void RubOut(DoorInfo& door, Line& line) {
  EraseBack(door, 1);
  line.pop_back();
}

template <typename Line>
void EraseWord(DoorInfo& door, Line& line) {
  while (!line.empty() && line[line.size() - 1] != ' ') RubOut(door, line);
  if (!line.empty()) RubOut(door, line);
}

}  // namespace

char GetKey(DoorInfo& door) {
  bool extended = false;
  return NextKey(door, extended);
}

char PollKey(DoorInfo& door) {
  const bool wait = door.Switches.WaitForKey;
  door.Switches.WaitForKey = false;
  const char key = GetKey(door);
  door.Switches.WaitForKey = wait;
  door.Clocks.IdleSeconds = 0;
  return key;
}

bool RemoteKeyReady(DoorInfo& door) {
  if (DoorGate(door) != kResultDone || door.Call.BaudRate == 0) return false;
  const bool ready = door.line.DataReady();
  if (!ready || !DropOwedAnswer(door)) return ready;
  return door.line.DataReady();
}

bool KeyReady(DoorInfo& door) { return door.keyboard.KeyPressed() || RemoteKeyReady(door); }

void FlushInput(DoorInfo& door) {
  if (DoorGate(door) != kResultDone) return;
  door.keyboard.DiscardWaiting();
  if (door.Call.BaudRate != 0) door.line.PurgeInput();
}

void DrainOutput(DoorInfo& door) {
  if (DoorGate(door) != kResultDone || door.Call.BaudRate == 0) return;
  door.line.Drain();
}

Text InputLine(DoorInfo& door, int maximum, bool capitals) {
  const std::size_t limit = static_cast<std::size_t>(std::clamp(maximum, 0, 80));
  BoundedText<80> line = door.Switches.InputPreset;
  door.Switches.InputPreset = "";
  while (door.Call.LinkUp) {
    const char key = ReadLineKey(door, line.size(), limit, capitals);
    if (key == 13 || !door.Call.LinkUp) break;
    if (key == 8 || key == kDel) {
      if (!line.empty()) RubOut(door, line);
    } else if (key == 9) {
      const std::string blanks = Replicate(" ", std::min<int>(static_cast<int>(limit - line.size()), 5));
      DoorWrite(door, blanks);
      line += blanks;
    } else if (key == 24) {
      EraseBack(door, static_cast<int>(line.size()));
      line.clear();
    } else if (key == 25) {
      EraseWord(door, line);
    } else {
      DoorWrite(door, std::string(1, door.Switches.EchoChar != '\0' ? door.Switches.EchoChar : key));
      line += key;
    }
  }
  return line.str();
}

void WatchWithoutKey(DoorInfo& door) {
  if (DoorGate(door) != kResultDone) return;
  WatchdogClockStep(door);
  EndOnSignals(door);
  WatchdogChecks(door);
}

bool CharInString(char c, const std::string& text) { return text.find(c) != std::string::npos; }
