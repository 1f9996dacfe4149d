// The door information record: what the door unit knows of one call, in
// parts by owner, and the line, console and keyboard it works on and the
// host that begins and ends its call. The main program makes one and hands
// it to everything that shows, reads keys or watches the call. DoorInit
// (door/link/door_init.h) sets every part to its default.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"
#include "console/keyboard.h"
#include "door/info/screen_state.h"
#include "host/host.h"
#include "line/link.h"
#include "util/bounded_text.h"

// Result codes of the door unit's operations.
enum : std::uint8_t {
  kResultDone = 0,
  kResultNotStarted = 1,
  kResultNoDriver = 2,
  kResultFileNotFound = 9,
  kResultWrongMode = 10,
  kResultBadDirection = 11,
};

// Caller terminal kinds (CallerData::GraphicsMode).
enum : std::uint8_t { kModePlain = 0, kModeAnsi = 1, kModeAvatar = 2 };

// Multitasker kinds (MachineInfo::MultitaskerKind).
enum : std::uint8_t { kPlainDos = 0, kDesqview = 1, kOs2 = 2, kWindows = 3 };

// The thirteen status colours, one text attribute each.
struct StatusColours {
  std::uint8_t Frame, Labels, TimeLeft, TimeOut, Idle, IdleWarning, Node,
      UserName, SecondName, Speed, Multitasker, Graphics, InfoLine;
};

using LineFilterHook = std::string (*)(const std::string&);

// The caller's and the BBS's data, from the drop file; ANSI detection sets
// GraphicsMode again.
struct CallerData {
  BoundedText<35> UserName;
  BoundedText<35> SecondName;
  BoundedText<35> BbsName;
  BoundedText<35> SysopName;
  BoundedText<30> Location;
  std::int32_t SecurityLevel = 0;
  std::uint8_t GraphicsMode = kModePlain;
  std::uint8_t NodeNumber = 0;
};

// The switches that steer output and input, and the display files' line
// filter (the default installed by DoorInit).
struct DoorSwitches {
  LineFilterHook LineFilter = nullptr;
  bool PlainKeepsLocalColour = false;
  char EchoChar = '\0';
  bool ShowInfoLine = false;
  bool LocalBell = false;
  bool IdleRelease = false;
  bool NodeDropFile = false;
  bool ShowNode = false;
  bool LocalInput = false;
  bool RemoteInput = false;
  bool LocalOutput = false;
  bool RemoteOutput = false;
  bool WaitForKey = false;
  bool CountTime = false;
  std::uint16_t InactivityLimit = 0;
  std::uint8_t ExitCode = 0;
  BoundedText<80> InputPreset;
  Text AllowedChars;
  std::uint16_t DetectPolls = 0;
};

// The watchdogs' clocks: the caller's time left, the time since the last
// key, the last pass, and the warnings already given.
struct WatchdogClocks {
  std::int32_t SecondsLeft = 0;
  std::int32_t IdleSeconds = 0;
  // The monotonic reading of the watchdogs' last pass, in whole seconds:
  // the step between passes comes from it, so a jump of the wall clock
  // (daylight saving, a time correction, the missing leap day) never gains
  // or costs the caller time.
  std::int64_t LastTick = 0;
  bool LowTimeWarned = false;
  bool IdleWarned = false;
};

// What the two screens keep beyond their cells: the caller's terminal state,
// the lines shown since the last clear, and the status line.
struct OutputState {
  ScreenState Screen;
  std::int16_t LineCount = 0;
  std::uint8_t StatusLineDrawn = 0;
  std::uint8_t StatusGap = 0;
  std::uint8_t StatusLineRow = 0;
  StatusColours Colours = {};
};

// The call on the line: whether the door runs with it, its port and speed
// (BaudRate 0: a local call), how the line names itself, and the cursor
// position reports asked for and no longer waited for (each is swallowed
// whenever it arrives, never taken as keys).
struct CallState {
  bool DoorActive = false;
  std::int32_t ComPort = 0;
  std::int32_t BaudRate = 0;
  BoundedText<80> FossilId;
  bool LinkUp = false;
  std::uint8_t AnswersOwed = 0;
};

// What is known of the machine the door runs on.
struct MachineInfo {
  std::uint8_t MultitaskerKind = kPlainDos;
};

struct DoorInfo {
  DoorInfo(Link& line_in, Console& console_in, Keyboard& keyboard_in, Host& host_in)
      : line(line_in), console(console_in), keyboard(keyboard_in), host(host_in) {}
  DoorInfo(const DoorInfo&) = delete;
  DoorInfo& operator=(const DoorInfo&) = delete;

  CallerData Caller;
  DoorSwitches Switches;
  WatchdogClocks Clocks;
  OutputState Output;
  CallState Call;
  MachineInfo Machine;

  Link& line;
  Console& console;
  Keyboard& keyboard;
  Host& host;
};

// The default line filter, which DoorInit installs: every line as it is.
std::string KeepLine(const std::string& line);
