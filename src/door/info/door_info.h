// The door information record: the one record that the door unit and the
// main program share for the whole run. The door unit writes it; the main
// program reads the caller's data and DoorResult, and sets GraphicsMode after
// ANSI detection. DoorInit (door/link/door_init.h) fills every field with
// its default.
#pragma once

#include <cstdint>
#include <string>

#include "door/info/screen_state.h"
#include "util/bounded_text.h"

// Result codes of the door unit's operations, kept in DoorInfo.DoorResult.
enum : std::uint8_t {
  kResultDone = 0,
  kResultNotStarted = 1,
  kResultNoDriver = 2,
  kResultFileNotFound = 9,
  kResultWrongMode = 10,
  kResultBadDirection = 11,
};

// Caller terminal kinds, kept in DoorInfo.GraphicsMode.
enum : std::uint8_t { kModePlain = 0, kModeAnsi = 1, kModeAvatar = 2 };

// Multitasker kinds, kept in DoorInfo.MultitaskerKind.
enum : std::uint8_t { kPlainDos = 0, kDesqview = 1, kOs2 = 2, kWindows = 3 };

// The thirteen status colours, one text attribute each.
struct StatusColours {
  std::uint8_t Frame, Labels, TimeLeft, TimeOut, Idle, IdleWarning, Node,
      UserName, SecondName, Speed, Multitasker, Graphics, InfoLine;
};

using LineFilterHook = std::string (*)(const std::string&);

struct DoorInfoRecord {
  // The display files' line filter (the default installed by DoorInit).
  LineFilterHook LineFilter;

  // Caller and BBS data.
  BoundedText<35> UserName;
  BoundedText<35> SecondName;
  BoundedText<35> BbsName;
  BoundedText<35> SysopName;
  BoundedText<30> Location;
  std::int32_t SecurityLevel;
  std::uint8_t GraphicsMode;
  std::int32_t SecondsLeft;

  // Clocks.
  std::int32_t IdleSeconds;
  // The monotonic reading of the watchdogs' last pass, in whole seconds:
  // the step between passes comes from it, so a jump of the wall clock
  // (daylight saving, a time correction, the missing leap day) never gains
  // or costs the caller time.
  std::int64_t LastTick;

  // Environment.
  std::uint8_t MultitaskerKind;

  // Screen and output state.
  ScreenState Screen;
  bool PlainKeepsLocalColour;
  std::int16_t LineCount;
  char EchoChar;
  bool ShowInfoLine;
  StatusColours Colours;
  bool LocalBell;
  bool IdleRelease;
  bool NodeDropFile;
  bool ShowNode;
  bool LocalInput;
  bool RemoteInput;
  bool LocalOutput;
  bool RemoteOutput;
  bool WaitForKey;
  bool CountTime;
  std::uint16_t InactivityLimit;
  bool LowTimeWarned;
  bool IdleWarned;
  std::uint8_t NodeNumber;
  std::uint8_t StatusLineDrawn;
  std::uint8_t StatusGap;
  std::uint8_t StatusLineRow;
  std::uint8_t ExitCode;
  BoundedText<80> InputPreset;
  Text AllowedChars;
  std::uint8_t DoorResult;
  std::uint16_t DetectPolls;
  // Cursor position reports the door asked for and stopped waiting for:
  // each is swallowed whenever it arrives, never taken as keys.
  std::uint8_t AnswersOwed;

  // Link state.
  bool DoorActive;
  std::int32_t ComPort;
  std::int32_t BaudRate;
  BoundedText<80> FossilId;
  bool LinkUp;
};

extern DoorInfoRecord DoorInfo;

// The default line filter, which DoorInit installs: every line as it is.
std::string KeepLine(const std::string& line);
