#include "door/link/serial_link.h"

#include "door/display/status_line.h"
#include "door/info/door_info.h"
#include "door/link/watchdogs.h"
#include "platform/console.h"
#include "platform/host.h"
#include "platform/line.h"
#include "platform/wait.h"
#include "util/text_layout.h"

namespace {

void StatusMessage(const std::string& text) {
  if (DoorInfo.StatusLineRow != 0)
    VideoWrite(1, DoorInfo.StatusLineRow, PadRight(text, 80), DoorInfo.Colours.Frame);
}

void OpenDriver() {
  StatusMessage(" Initializing Fossil Communications Driver... ");
  DoorInfo.LocalBell = false;
  if (LineInitialize() == kDriverSignature) {
    const LineDriverInfo info = LineInformation();
    DoorInfo.FossilId = info.id;
    StatusMessage(" Driver: " + DoorInfo.FossilId);
  } else {
    DoorInfo.DoorResult = kResultNoDriver;
  }
  HostPause(1000);
}

void BlankRow(int row) { VideoWrite(1, static_cast<std::uint8_t>(row), Replicate(" ", 80), 7); }

void CloseLink() {
  if (DoorInfo.BaudRate != 0 && DoorInfo.LinkUp) {
    LineFlushOutput();
    HostPause(500);
    LineDeinitialize();
  }
  if (DoorInfo.StatusLineRow != 0) BlankRow(DoorInfo.StatusLineRow);
  if (DoorInfo.ShowInfoLine && DoorInfo.StatusLineRow == 25) BlankRow(24);
  ConsoleSetAttr(static_cast<std::uint8_t>((ConsoleAttr() & 0x70) | 7));
}

}  // namespace

void StartLink(std::int32_t port, std::int32_t speed, const std::string& name,
               const std::string& second_name, std::int32_t seconds,
               std::uint8_t graphics, std::uint8_t status_row) {
  DoorInfo.StatusLineRow = status_row;
  DoorInfo.ComPort = port < 1 ? 1 : port;
  DoorInfo.BaudRate = speed;
  DoorInfo.LinkUp = true;
  DoorInfo.DoorActive = true;
  // A line that cannot be opened is a driver that does not answer.
  HostBeginCall(speed != 0);
  if (speed != 0) {
    DrawStatusLine();
    OpenDriver();
  }
  DoorInfo.UserName = name;
  DoorInfo.SecondName = second_name;
  DoorInfo.GraphicsMode = graphics;
  DoorInfo.SecondsLeft = seconds > 60000 ? 59999 : seconds;
  DoorInfo.IdleSeconds = 0;
  WatchdogRestartClock();
  DrawStatusLine();
}

void StartLinkFromInfo(std::uint8_t status_row) {
  StartLink(DoorInfo.ComPort, DoorInfo.BaudRate, DoorInfo.UserName, DoorInfo.SecondName,
            DoorInfo.SecondsLeft, DoorInfo.GraphicsMode, status_row);
}

void SetDtr(bool raise) {
  if (DoorInfo.BaudRate != 0) LineSetDtr(raise);
}

CallEnded DoorCallEnded(CallEnd reason) { return {reason, DoorInfo.ExitCode}; }

int DoorFinish(const CallEnded& end) {
  if (EndClosesLink(end.reason)) CloseLink();
  HostFinish(end);
  return end.exit_code;
}
