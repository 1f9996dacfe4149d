/*
 * Brings the door's call up and takes it down again. StartLink marks the call active, opens the
 * line unless the speed is 0 (a local call), stores the caller's data and draws the bar. At the
 * end DoorCallEnded builds the value that the key waits throw, and DoorFinish turns it into the
 * exit code once the line and the host are dealt with.
 */
#include "door/link/serial_link.h"

#include "door/display/status_line.h"
#include "door/info/door_info.h"
#include "door/link/watchdogs.h"
#include "host/host.h"
#include "host/wait.h"
#include "util/text_layout.h"

namespace {

void StatusMessage(DoorInfo& door, const std::string& text) {
  if (door.Output.StatusLineRow != 0)
    VideoWrite(door, 1, door.Output.StatusLineRow, PadRight(text, 80), door.Output.Colours.Frame);
}

// kResultNoDriver when the line cannot be opened, else kResultDone.
std::uint8_t OpenDriver(DoorInfo& door) {
  StatusMessage(door, " Initializing Fossil Communications Driver... ");
  door.Switches.LocalBell = false;
  std::string id;
  std::uint8_t result = kResultDone;
  if (door.line.Open(id)) {
    door.Call.FossilId = id;
    StatusMessage(door, " Driver: " + door.Call.FossilId);
  } else {
    result = kResultNoDriver;
  }
  HostPause(door.line, 1000);
  return result;
}

void BlankRow(DoorInfo& door, int row) { VideoWrite(door, 1, static_cast<std::uint8_t>(row), Replicate(" ", 80), 7); }

void CloseLink(DoorInfo& door) {
  // Draining comes first so that the last output can leave before the line closes.
  if (door.Call.BaudRate != 0 && door.Call.LinkUp) {
    door.line.Drain();
    HostPause(door.line, 500);
    door.line.Close();
  }
  if (door.Output.StatusLineRow != 0) BlankRow(door, door.Output.StatusLineRow);
  if (door.Switches.ShowInfoLine && door.Output.StatusLineRow == 25) BlankRow(door, 24);
  // Keeps the background, drops blink and sets foreground 7: 0x9E becomes 0x17.
  door.console.SetAttr(static_cast<std::uint8_t>((door.console.Attr() & 0x70) | 7));
}

}  // namespace

// Even with kResultNoDriver, DoorActive and LinkUp stay true and the caller's data is stored, so
// the calling code must act on the result.
std::uint8_t StartLink(DoorInfo& door, std::int32_t port, std::int32_t speed, const std::string& name,
                       const std::string& second_name, std::int32_t seconds, std::uint8_t graphics,
                       std::uint8_t status_row) {
  door.Output.StatusLineRow = status_row;
  door.Call.ComPort = port < 1 ? 1 : port;
  door.Call.BaudRate = speed;
  door.Call.LinkUp = true;
  door.Call.DoorActive = true;
  // A line that cannot be opened is a driver that does not answer.
  door.host.BeginCall(speed != 0);
  std::uint8_t result = kResultDone;
  if (speed != 0) {
    // This draw moves the text window off the bar's row before OpenDriver writes its messages
    // there; the draw at the end replaces them with the caller's data.
    DrawStatusLine(door);
    result = OpenDriver(door);
  }
  door.Caller.UserName = name;
  door.Caller.SecondName = second_name;
  door.Caller.GraphicsMode = graphics;
  // A drop file's 1440 minutes arrive as 86400 seconds and start as 59999.
  door.Clocks.SecondsLeft = seconds > 60000 ? 59999 : seconds;
  door.Clocks.IdleSeconds = 0;
  WatchdogRestartClock(door);
  DrawStatusLine(door);
  return result;
}

std::uint8_t StartLinkFromInfo(DoorInfo& door, std::uint8_t status_row) {
  return StartLink(door, door.Call.ComPort, door.Call.BaudRate, door.Caller.UserName, door.Caller.SecondName,
                   door.Clocks.SecondsLeft, door.Caller.GraphicsMode, status_row);
}

void SetDtr(DoorInfo& door, bool raise) {
  if (door.Call.BaudRate == 0) return;
  if (raise) door.line.RaiseDtr();
  else door.line.HangUp();
}

CallEnded DoorCallEnded(DoorInfo& door, CallEnd reason) { return {reason, door.Switches.ExitCode}; }

int DoorFinish(DoorInfo& door, const CallEnded& end) {
  // For reasons that do not close the link, the line and the bar's row are left as they are.
  if (EndClosesLink(end.reason)) CloseLink(door);
  door.host.Finish(door.line, end);
  return end.exit_code;
}
