/*
 * Charges elapsed seconds to the time left and the idle count, then judges those counts and the
 * carrier, ending the call by throwing. The clock step has to run before the checks, which read
 * what it left in door.Clocks, and LastTick must be set by a restart before the first step, or
 * that step charges a meaningless span. The helpers that end a call write their message first and
 * only return the CallEnded; the watch functions throw it.
 */
#include "door/link/watchdogs.h"

#include <algorithm>
#include <climits>
#include <string>

#include "console/keyboard.h"
#include "door/display/colour_codes.h"
#include "door/display/output_core.h"
#include "door/display/status_line.h"
#include "door/info/door_info.h"
#include "door/link/serial_link.h"
#include "host/host.h"
#include "host/wait.h"
#include "os/clock.h"
#include "util/text_layout.h"
#include "util/text_numbers.h"

namespace {

std::int64_t MonotonicSeconds() { return ClockMonotonicMs() / 1000; }

// m:ss, as in 2:05, with blanks after it up to width. The figures are
// drawn on every pass of the key wait, twice for each key, so they are
// written in place rather than joined and cut; a count below zero keeps its
// sign in both parts, as the division leaves it.
std::string MinutesFigure(std::int32_t seconds, std::size_t width = 0) {
  // The digit loop below relies on seconds not being negative: a negative remainder added to '0'
  // would give no digit.
  if (seconds < 0)
    return PadRight(NumberText(seconds / 60) + ":" + NumberText2(seconds % 60), static_cast<int>(width));
  char figure[16];
  char* const end = figure + sizeof figure;
  // Filled from the back: 125 puts down 5, 0, the colon, then 2, giving 2:05. The largest count
  // needs 11 characters, so 16 are enough.
  char* at = end;
  const std::int32_t rest = seconds % 60;
  *--at = static_cast<char>('0' + rest % 10);
  *--at = static_cast<char>('0' + rest / 10);
  *--at = ':';
  std::int32_t minutes = seconds / 60;
  // Runs at least once, so that 5 seconds read 0:05 and not :05.
  do {
    *--at = static_cast<char>('0' + minutes % 10);
    minutes /= 10;
  } while (minutes > 0);
  const std::size_t size = static_cast<std::size_t>(end - at);
  // The width only pads; a longer figure is kept whole.
  std::string text(std::max(size, width), ' ');
  std::copy(at, end, text.begin());
  return text;
}

bool OnStatusRow(const OutputState& output) { return output.StatusLineRow != 0; }

// A status row of 0 means none is shown, and the figure is dropped.
void StatusFigure(DoorInfo& door, int col, const std::string& text, std::uint8_t attr) {
  if (OnStatusRow(door.Output)) VideoWrite(door, static_cast<std::uint8_t>(col), door.Output.StatusLineRow, text, attr);
}

// The ends the watchdogs find: each says why, and gives the end to throw.

CallEnded CarrierLost(DoorInfo& door) {
  // Marked down before the end is built; the message goes to the console alone, as no caller is
  // left to read it.
  door.Call.LinkUp = false;
  door.console.SetAttr(12);
  door.console.WriteLine();
  const std::string text = "* Lost Carrier!";
  door.console.WriteBytes(text.data(), text.size());
  door.console.WriteLine();
  return DoorCallEnded(door, CallEnd::kCarrierLost);
}

CallEnded Inactivity(DoorInfo& door) {
  SetColor(door, 12);
  DoorWriteLn(door, "\r\n* Keyboard inactivity timeout!", 1);
  return DoorCallEnded(door, CallEnd::kInactivity);
}

CallEnded TimeLimit(DoorInfo& door) {
  SetColor(door, 12);
  DoorWriteLn(door, TimeLeftString(door), 1);
  DoorWriteLn(door, "\r\n* Daily time limit has been exceeded!", 1);
  return DoorCallEnded(door, CallEnd::kTimeLimit);
}

void Bells(DoorInfo& door, int count) { DoorWrite(door, std::string(static_cast<std::size_t>(count), '\a')); }

void WatchInactivity(DoorInfo& door) {
  if (door.Switches.InactivityLimit == 0) return;
  const std::int32_t idle = door.Clocks.IdleSeconds;
  // With a limit of 300 the warning figure shows from 240 seconds idle, and the call ends at 300.
  const auto warn_from = static_cast<std::uint16_t>(door.Switches.InactivityLimit - 60);
  if (idle >= door.Switches.InactivityLimit) throw Inactivity(door);
  if (idle >= warn_from) {
    StatusFigure(door, 65, MinutesFigure(idle), door.Output.Colours.IdleWarning);
    // The bells ring once per warning, though the figure is redrawn on every pass.
    if (!door.Clocks.IdleWarned) {
      Bells(door, 2);
      HostPause(door.line, 500);
      Bells(door, 1);
      door.Clocks.IdleWarned = true;
    }
    return;
  }
  StatusFigure(door, 65, idle > 15 ? MinutesFigure(idle) : std::string("0:00"), door.Output.Colours.Idle);
}

void WatchTimeLimit(DoorInfo& door) {
  if (door.Clocks.SecondsLeft > 0) return;
  // Widened before the sign is turned, since the lowest 32-bit value has no positive counterpart;
  // 5 seconds over shows as -0:05.
  const std::int64_t over = -static_cast<std::int64_t>(door.Clocks.SecondsLeft);
  StatusFigure(door, 74,
               PadRight("-" + MinutesFigure(static_cast<std::int32_t>(std::min<std::int64_t>(over, INT32_MAX))), 6),
               door.Output.Colours.TimeOut);
  throw TimeLimit(door);
}

void WarnLowTime(DoorInfo& door) {
  // Time added to the call rearms the warning, so it can sound again.
  if (door.Clocks.SecondsLeft > 60) {
    door.Clocks.LowTimeWarned = false;
    return;
  }
  if (door.Clocks.LowTimeWarned) return;
  Bells(door, 2);
  // Read before the colour changes, so the door's own text goes on in the colour it had.
  const std::uint8_t attr = door.console.Attr();
  SetColor(door, 12);
  DoorWriteLn(door, "\r\n* You have less then 1 minute left online!", 1);
  SetColor(door, attr);
  door.Clocks.LowTimeWarned = true;
}

// A local call has no carrier, but a script of keys that has run dry ends
// the call the same way: nobody is left to type.
void WatchCarrier(DoorInfo& door) {
  if (door.Call.BaudRate == 0) {
    if (door.keyboard.ScriptEnded()) throw CarrierLost(door);
    return;
  }
  if (HostHangupSignalled()) door.line.DropCarrier();
  if (!door.line.Carrier()) throw CarrierLost(door);
}

}  // namespace

Text TimeLeftString(DoorInfo& door) {
  const std::int64_t s = door.Clocks.SecondsLeft;
  const std::int64_t t = s < 0 ? -s : s;
  return (s < 0 ? "-" : "") + NumberText2(static_cast<std::int32_t>(t / 3600)) + ":" +
         NumberText2(static_cast<std::int32_t>((t % 3600) / 60)) + ":" +
         NumberText2(static_cast<std::int32_t>(t % 60));
}

void WatchdogRestartClock(DoorInfo& door) { door.Clocks.LastTick = MonotonicSeconds(); }

int WatchdogMsToNextTick(DoorInfo&) {
  // On the same clock as the seconds count: at 5250 ms it gives 750, and at exactly 5000 ms a full
  // 1000, never 0.
  return static_cast<int>(1000 - ClockMonotonicMs() % 1000);
}

void WatchdogClockStep(DoorInfo& door) {
  WatchdogClocks& clocks = door.Clocks;
  const std::int64_t now = MonotonicSeconds();
  const auto step = static_cast<std::int32_t>(now - clocks.LastTick);
  // Moved even while time is not counted, so that span isn't charged in one lump when counting
  // resumes.
  clocks.LastTick = now;
  if (!door.Switches.CountTime) return;
  // Saturating: no reading of the clock turns the time left round.
  clocks.SecondsLeft = static_cast<std::int32_t>(
      std::max<std::int64_t>(static_cast<std::int64_t>(clocks.SecondsLeft) - step, INT32_MIN));
  clocks.IdleSeconds = static_cast<std::int32_t>(
      std::min<std::int64_t>(static_cast<std::int64_t>(clocks.IdleSeconds) + step, INT32_MAX));
}

// The order decides the reason given: when idle and online time run out together, inactivity wins.
// The low-time warning is reached only with time still left.
void WatchdogChecks(DoorInfo& door) {
  WatchInactivity(door);
  WatchTimeLimit(door);
  WarnLowTime(door);
  StatusFigure(door, 74, MinutesFigure(door.Clocks.SecondsLeft, 6), door.Output.Colours.TimeLeft);
  WatchCarrier(door);
}
