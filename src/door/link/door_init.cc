#include "door/link/door_init.h"

#include "door/info/door_info.h"
#include "door/link/environment.h"
#include "door/link/watchdogs.h"
#include "platform/console.h"
#include "util/clock_strings.h"

namespace {

void ResetCallerData() {
  DoorInfo.UserName = "";
  DoorInfo.SecondName = "";
  DoorInfo.Location = "";
  DoorInfo.GraphicsMode = kModePlain;
  DoorInfo.SecondsLeft = 0;
  DoorInfo.SecurityLevel = 0;
  DoorInfo.BbsName = "";
  DoorInfo.SysopName = "SysOp";
}

void ResetSwitches() {
  DoorInfoRecord& d = DoorInfo;
  d.LocalOutput = d.RemoteOutput = d.LocalBell = true;
  d.LocalInput = d.RemoteInput = true;
  d.IdleRelease = d.WaitForKey = d.CountTime = true;
  d.PlainKeepsLocalColour = true;
  d.InactivityLimit = 180;
  d.NodeNumber = 1;
  d.NodeDropFile = d.ShowNode = d.ShowInfoLine = false;
  d.StatusLineRow = 25;
  d.StatusLineDrawn = 0;
  d.StatusGap = 1;
  d.LineCount = 1;
  d.DetectPolls = 2500;
  d.AnswersOwed = 0;
  d.ExitCode = 0;
  d.EchoChar = '\0';
  d.InputPreset = "";
  std::string printable;
  for (int c = 32; c <= 126; ++c) printable.push_back(static_cast<char>(c));
  d.AllowedChars = printable;
  d.LowTimeWarned = d.IdleWarned = false;
  d.Screen = ScreenState{};
  d.DoorResult = kResultDone;
  d.IdleSeconds = 0;
  d.LastTick = 0;
}

void ChooseStatusColours() {
  DoorInfoRecord& d = DoorInfo;
  if (VideoMode() == 7) {
    d.Colours = {0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70};
    return;
  }
  d.Colours = {0x1B, 0x19, 0x1B, 0x1C, 0x1B, 0x9A, 0x19, 0x1E, 0x1F, 0x19, 0x19, 0x19, 0x1B};
}

void InstallDefaultHooks() {
  DoorInfo.LineFilter = KeepLine;
}

}  // namespace

void DoorInit() {
  ConsoleSetAttr(7);
  DoorInfo.DoorActive = false;
  DoorInfo.ComPort = DoorInfo.BaudRate = 0;
  DoorInfo.LinkUp = false;
  DoorInfo.FossilId = "";
  ResetCallerData();
  DoorInfo.MultitaskerKind = kPlainDos;
  DetectEnvironment();
  ResetSwitches();
  // The credit block shown while the right Shift key is held: a terminal
  // reports no shift state, so it is never shown.
  ChooseStatusColours();
  InstallDefaultHooks();
}
