#include "door/link/watchdogs.h"

#include <algorithm>
#include <climits>

#include "door/display/colour_codes.h"
#include "door/display/output_core.h"
#include "door/display/status_line.h"
#include "door/info/door.h"
#include "door/link/serial_link.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/line.h"
#include "platform/wait.h"
#include "util/text_layout.h"
#include "util/text_numbers.h"

namespace {

std::int64_t MonotonicSeconds() { return ClockMonotonicMs() / 1000; }

// m:ss, as in 2:05.
Text MinutesFigure(std::int32_t seconds) {
  return NumberText(seconds / 60) + ":" + NumberText2(seconds % 60);
}

bool OnStatusRow() { return DoorInfo.Output.StatusLineRow != 0; }

void StatusFigure(int col, const std::string& text, std::uint8_t attr) {
  if (OnStatusRow()) VideoWrite(static_cast<std::uint8_t>(col), DoorInfo.Output.StatusLineRow, text, attr);
}

// The ends the watchdogs find: each says why, and gives the end to throw.

CallEnded CarrierLost() {
  DoorInfo.Call.LinkUp = false;
  ConsoleSetAttr(12);
  ConsoleWriteLine();
  ConsoleWrite("* Lost Carrier!");
  ConsoleWriteLine();
  return DoorCallEnded(CallEnd::kCarrierLost);
}

CallEnded Inactivity() {
  SetColor(12);
  DoorWriteLn("\r\n* Keyboard inactivity timeout!", 1);
  return DoorCallEnded(CallEnd::kInactivity);
}

CallEnded TimeLimit() {
  SetColor(12);
  DoorWriteLn(TimeLeftString(), 1);
  DoorWriteLn("\r\n* Daily time limit has been exceeded!", 1);
  return DoorCallEnded(CallEnd::kTimeLimit);
}

void Bells(int count) { DoorWrite(std::string(static_cast<std::size_t>(count), '\a')); }

void WatchInactivity() {
  if (DoorInfo.Switches.InactivityLimit == 0) return;
  const std::int32_t idle = DoorInfo.Clocks.IdleSeconds;
  const auto warn_from = static_cast<std::uint16_t>(DoorInfo.Switches.InactivityLimit - 60);
  if (idle >= DoorInfo.Switches.InactivityLimit) throw Inactivity();
  if (idle >= warn_from) {
    StatusFigure(65, MinutesFigure(idle), DoorInfo.Output.Colours.IdleWarning);
    if (!DoorInfo.Clocks.IdleWarned) {
      Bells(2);
      HostPause(500);
      Bells(1);
      DoorInfo.Clocks.IdleWarned = true;
    }
    return;
  }
  StatusFigure(65, idle > 15 ? MinutesFigure(idle) : Text("0:00"), DoorInfo.Output.Colours.Idle);
}

void WatchTimeLimit() {
  if (DoorInfo.Clocks.SecondsLeft > 0) return;
  const std::int64_t over = -static_cast<std::int64_t>(DoorInfo.Clocks.SecondsLeft);
  StatusFigure(74, PadRight("-" + MinutesFigure(static_cast<std::int32_t>(std::min<std::int64_t>(over, INT32_MAX))), 6),
               DoorInfo.Output.Colours.TimeOut);
  throw TimeLimit();
}

void WarnLowTime() {
  if (DoorInfo.Clocks.SecondsLeft > 60) {
    DoorInfo.Clocks.LowTimeWarned = false;
    return;
  }
  if (DoorInfo.Clocks.LowTimeWarned) return;
  Bells(2);
  const std::uint8_t attr = ConsoleAttr();
  SetColor(12);
  DoorWriteLn("\r\n* You have less then 1 minute left online!", 1);
  SetColor(attr);
  DoorInfo.Clocks.LowTimeWarned = true;
}

// A local call has no carrier, but a script of keys that has run dry ends
// the call the same way: nobody is left to type.
void WatchCarrier() {
  if (DoorInfo.Call.BaudRate == 0) {
    if (KeyboardScriptEnded()) throw CarrierLost();
    return;
  }
  if (HostHangupSignalled()) LineDropCarrier();
  if ((LineStatus() & kStatusCarrier) == 0) throw CarrierLost();
}

}  // namespace

Text TimeLeftString() {
  const std::int64_t s = DoorInfo.Clocks.SecondsLeft;
  const std::int64_t t = s < 0 ? -s : s;
  return (s < 0 ? "-" : "") + NumberText2(static_cast<std::int32_t>(t / 3600)) + ":" +
         NumberText2(static_cast<std::int32_t>((t % 3600) / 60)) + ":" +
         NumberText2(static_cast<std::int32_t>(t % 60));
}

void WatchdogRestartClock() { DoorInfo.Clocks.LastTick = MonotonicSeconds(); }

int WatchdogMsToNextTick() {
  return static_cast<int>(1000 - ClockMonotonicMs() % 1000);
}

void WatchdogClockStep() {
  const std::int64_t now = MonotonicSeconds();
  const auto step = static_cast<std::int32_t>(now - DoorInfo.Clocks.LastTick);
  DoorInfo.Clocks.LastTick = now;
  if (!DoorInfo.Switches.CountTime) return;
  // Saturating: no reading of the clock turns the time left round.
  DoorInfo.Clocks.SecondsLeft = static_cast<std::int32_t>(
      std::max<std::int64_t>(static_cast<std::int64_t>(DoorInfo.Clocks.SecondsLeft) - step, INT32_MIN));
  DoorInfo.Clocks.IdleSeconds = static_cast<std::int32_t>(
      std::min<std::int64_t>(static_cast<std::int64_t>(DoorInfo.Clocks.IdleSeconds) + step, INT32_MAX));
}

void WatchdogChecks() {
  WatchInactivity();
  WatchTimeLimit();
  WarnLowTime();
  StatusFigure(74, PadRight(MinutesFigure(DoorInfo.Clocks.SecondsLeft), 6), DoorInfo.Output.Colours.TimeLeft);
  WatchCarrier();
}
