/*
 * Puts the parts of DoorInfo into their starting state, before a drop file or StartLink fills in
 * the real call. DoorInit clears BaudRate and LinkUp but does not close a line, so it belongs
 * before a call and not within one: CloseLink would then no longer see a line to close.
 */
#include "door/link/door_init.h"

#include "console/console.h"
#include "door/info/door_info.h"
#include "door/link/environment.h"
#include "door/link/watchdogs.h"
#include "util/clock_strings.h"

namespace {

void ResetCallerData(DoorInfo& door) {
  door.Caller.UserName = "";
  door.Caller.SecondName = "";
  door.Caller.Location = "";
  door.Caller.GraphicsMode = kModePlain;
  door.Clocks.SecondsLeft = 0;
  door.Caller.SecurityLevel = 0;
  door.Caller.BbsName = "";
  door.Caller.SysopName = "SysOp";
}

void ResetSwitches(DoorInfo& d) {
  d.Switches.LocalOutput = d.Switches.RemoteOutput = d.Switches.LocalBell = true;
  d.Switches.LocalInput = d.Switches.RemoteInput = true;
  d.Switches.IdleRelease = d.Switches.WaitForKey = d.Switches.CountTime = true;
  d.Switches.PlainKeepsLocalColour = true;
  d.Switches.InactivityLimit = 180;
  d.Caller.NodeNumber = 1;
  d.Switches.NodeDropFile = d.Switches.ShowNode = d.Switches.ShowInfoLine = false;
  d.Output.StatusLineRow = 25;
  d.Output.StatusLineDrawn = 0;
  // With the bar in row 25, text ends at 25 - 1 - 1 = 23, which leaves row 24 free for the credit
  // line.
  d.Output.StatusGap = 1;
  d.Output.LineCount = 1;
  // DetectAnsi counts from 0 to this number inclusive and waits about a millisecond each time, so
  // a silent terminal costs some 2.5 seconds.
  d.Switches.DetectPolls = 2500;
  d.Call.AnswersOwed = 0;
  d.Switches.ExitCode = 0;
  d.Switches.EchoChar = '\0';
  d.Switches.InputPreset = "";
  std::string printable;
  for (int c = 32; c <= 126; ++c) printable.push_back(static_cast<char>(c));
  d.Switches.AllowedChars = printable;
  d.Clocks.LowTimeWarned = d.Clocks.IdleWarned = false;
  d.Output.Screen = ScreenState{};
  d.Clocks.IdleSeconds = 0;
  d.Clocks.LastTick = 0;
}

void ChooseStatusColours(OutputState& output) {
  if (VideoMode() == 7) {
    output.Colours = {0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70};
    return;
  }
  // The values follow the field order of StatusColours, here and in the list above, so a new field
  // needs its place in both. The sixth, IdleWarning, is 0x9A, whose top bit makes it blink.
  output.Colours = {0x1B, 0x19, 0x1B, 0x1C, 0x1B, 0x9A, 0x19, 0x1E, 0x1F, 0x19, 0x19, 0x19, 0x1B};
}

void InstallDefaultHooks(DoorSwitches& switches) {
  switches.LineFilter = KeepLine;
}

}  // namespace

void DoorInit(DoorInfo& door) {
  door.console.SetAttr(7);
  door.Call.DoorActive = false;
  door.Call.ComPort = door.Call.BaudRate = 0;
  door.Call.LinkUp = false;
  door.Call.FossilId = "";
  ResetCallerData(door);
  door.Machine.MultitaskerKind = kPlainDos;
  DetectEnvironment(door);
  ResetSwitches(door);
  // The credit block shown while the right Shift key is held: a terminal
  // reports no shift state, so it is never shown.
  ChooseStatusColours(door.Output);
  InstallDefaultHooks(door.Switches);
}
