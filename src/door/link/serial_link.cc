#include "door/link/serial_link.h"

#include "door/display/status_line.h"
#include "door/info/door.h"
#include "door/link/watchdogs.h"
#include "platform/console.h"
#include "platform/host.h"
#include "platform/line.h"
#include "platform/wait.h"
#include "util/text_layout.h"

namespace {

void StatusMessage(const std::string& text) {
  if (DoorInfo.Output.StatusLineRow != 0)
    VideoWrite(1, DoorInfo.Output.StatusLineRow, PadRight(text, 80), DoorInfo.Output.Colours.Frame);
}

void OpenDriver() {
  StatusMessage(" Initializing Fossil Communications Driver... ");
  DoorInfo.Switches.LocalBell = false;
  if (LineInitialize() == kDriverSignature) {
    const LineDriverInfo info = LineInformation();
    DoorInfo.Call.FossilId = info.id;
    StatusMessage(" Driver: " + DoorInfo.Call.FossilId);
  } else {
    DoorInfo.DoorResult = kResultNoDriver;
  }
  HostPause(1000);
}

void BlankRow(int row) { VideoWrite(1, static_cast<std::uint8_t>(row), Replicate(" ", 80), 7); }

void CloseLink() {
  if (DoorInfo.Call.BaudRate != 0 && DoorInfo.Call.LinkUp) {
    LineFlushOutput();
    HostPause(500);
    LineDeinitialize();
  }
  if (DoorInfo.Output.StatusLineRow != 0) BlankRow(DoorInfo.Output.StatusLineRow);
  if (DoorInfo.Switches.ShowInfoLine && DoorInfo.Output.StatusLineRow == 25) BlankRow(24);
  ConsoleSetAttr(static_cast<std::uint8_t>((ConsoleAttr() & 0x70) | 7));
}

}  // namespace

void StartLink(std::int32_t port, std::int32_t speed, const std::string& name,
               const std::string& second_name, std::int32_t seconds,
               std::uint8_t graphics, std::uint8_t status_row) {
  DoorInfo.Output.StatusLineRow = status_row;
  DoorInfo.Call.ComPort = port < 1 ? 1 : port;
  DoorInfo.Call.BaudRate = speed;
  DoorInfo.Call.LinkUp = true;
  DoorInfo.Call.DoorActive = true;
  // A line that cannot be opened is a driver that does not answer.
  HostBeginCall(speed != 0);
  if (speed != 0) {
    DrawStatusLine();
    OpenDriver();
  }
  DoorInfo.Caller.UserName = name;
  DoorInfo.Caller.SecondName = second_name;
  DoorInfo.Caller.GraphicsMode = graphics;
  DoorInfo.Clocks.SecondsLeft = seconds > 60000 ? 59999 : seconds;
  DoorInfo.Clocks.IdleSeconds = 0;
  WatchdogRestartClock();
  DrawStatusLine();
}

void StartLinkFromInfo(std::uint8_t status_row) {
  StartLink(DoorInfo.Call.ComPort, DoorInfo.Call.BaudRate, DoorInfo.Caller.UserName, DoorInfo.Caller.SecondName,
            DoorInfo.Clocks.SecondsLeft, DoorInfo.Caller.GraphicsMode, status_row);
}

void SetDtr(bool raise) {
  if (DoorInfo.Call.BaudRate != 0) LineSetDtr(raise);
}

CallEnded DoorCallEnded(CallEnd reason) { return {reason, DoorInfo.Switches.ExitCode}; }

int DoorFinish(const CallEnded& end) {
  if (EndClosesLink(end.reason)) CloseLink();
  HostFinish(end);
  return end.exit_code;
}
