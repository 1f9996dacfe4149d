// Fuzz target for the local ANSI and AVATAR renderers and the display-file
// reader: whatever bytes a sysop's file or a message holds, the door draws
// them without a crash, an out-of-bounds access or undefined behaviour, and
// the local cursor stays on the screen.
//
// Input: one selector byte, then the text.
//   selector % 4 == 0  the text through AnsiWriteLn, in pieces of up to 255
//                      bytes (the writers' own bound)
//                 1    the same through AvatarWriteLn
//                 2    the text as a display file shown with ShowFileAs in
//                      the mode (selector / 4) % 4 (3 is no known mode),
//                      both ways: sent first and drawn after, and line by
//                      line through the writers; the two must agree
//                 3    the text as FUZZ.<ext> shown with ShowDisplayFile,
//                      ext and caller mode taken from the selector
//   selector & 0x40    a one-row status bar: the text window ends at row 24
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "door/display/ansi_renderer.h"
#include "door/display/display_files.h"
#include "door/info/door_info.h"
#include "door/link/door_init.h"
#include "door/link/serial_link.h"
#include "os/call_end.h"
#include "os/clock.h"
#include "console/console.h"
#include "host/host.h"
#include "console/keyboard.h"
#include "line/line.h"

namespace {

// Time stands still unless the door sleeps; no input ever waits.
struct StillClock : VirtualClockSource {
  std::int64_t ms = 1000000;
  LocalTime Local() override { return {1994, 3, 7, 9, 5, static_cast<int>(ms / 1000 % 60), 0}; }
  std::int64_t MonotonicMs() override { return ms; }
  void Sleep(int n) override { ms += n > 0 ? n : 0; }
};

StillClock g_clock;
int g_caller_keys = -1;  // the write end of the caller's (silent) keyboard

// A remote call whose output goes nowhere, so the caller's side of every
// writer runs too.
// The fuzzer's one door, on its own console, line, keyboard and host, for
// every input of the run.
struct FuzzCall {
  Console console;
  Line line;
  Keyboard keyboard;
  Host host{line, keyboard};
  DoorInfo door{line, console, keyboard, host};
};

FuzzCall& TheCall() {
  static FuzzCall call;
  return call;
}

void StartDoor(FuzzCall& call) {
  DoorInfo& door = call.door;
  ClockSetSource(&g_clock);
  call.host.SetManualAttach(true);
  DoorInit(door);
  int keys[2];
  if (pipe(keys) != 0) std::abort();
  g_caller_keys = keys[1];
  const int sink = open("/dev/null", O_WRONLY);
  if (sink < 0) std::abort();
  call.line.Attach(keys[0], sink, LineKind::kStream, false);
  StartLink(door, 1, 2400, "John Smith", "John Smith", 3600, kModeAnsi, 0);
}

void WriteFile(const std::string& name, const std::string& bytes) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (f == nullptr) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

void InPieces(DoorInfo& door, const std::string& text, std::uint8_t (*writer)(DoorInfo&, const std::string&, int)) {
  for (std::size_t at = 0; at < text.size(); at += 255) {
    const std::string piece = text.substr(at, 255);
    writer(door, piece, piece.size() % 3);  // some pieces end their line, some two
  }
}

// Everything a display file can leave behind on the local side (the cells
// only where somebody can see them).
std::string Snapshot(DoorInfo& door, std::uint8_t result, bool cells = true) {
  const Console& console = door.console;
  const ScreenState& screen = door.Output.Screen;
  std::string s;
  for (int row = 1; row <= 25 && cells; ++row)
    for (int col = 1; col <= 80; ++col) {
      s.push_back(static_cast<char>(console.Cell(col, row).ch));
      s.push_back(static_cast<char>(console.Cell(col, row).attr));
    }
  const int values[] = {console.WhereX(),    console.WhereY(),    console.Attr(),       door.Output.LineCount,
                        screen.CurrentFore,  screen.CurrentBack,  screen.BoldOn,        screen.BlinkOn,
                        screen.SavedCursorX, screen.SavedCursorY, result};
  for (int v : values) s += std::to_string(v) + ",";
  return s;
}

void Fresh(DoorInfo& door, std::uint8_t selector) {
  door.console.Reset();
  if (selector & 0x40) door.console.SetWindow(1, 1, 80, 24);
  door.Output.Screen.BoldOn = door.Output.Screen.BlinkOn = false;
  door.Output.Screen.SavedCursorX = door.Output.Screen.SavedCursorY = 0;
  door.Output.LineCount = 1;
  door.Call.LinkUp = true;
}

std::string SameLine(const std::string& line) { return line; }

// A file shown with the door's own filter is sent first and drawn after;
// with any other filter it goes line by line through the writers. Both
// must leave the same screen and counts. With nobody to see the console,
// only the end may be drawn, and the state it leaves is the same.
void ShowBothWays(DoorInfo& door, std::uint8_t selector, std::uint8_t mode) {
  const std::string direct = Snapshot(door, ShowFileAs(door, "FUZZ.TXT", mode));
  Fresh(door, selector);
  door.Switches.LineFilter = SameLine;
  const std::uint8_t result = ShowFileAs(door, "FUZZ.TXT", mode);
  door.Switches.LineFilter = KeepLine;
  if (Snapshot(door, result) != direct) {
    std::fprintf(stderr, "sent first and drawn after differs from line by line\n");
    std::abort();
  }
  const std::string state = Snapshot(door, result, false);
  Fresh(door, selector);
  door.host.SetConsoleWatched(false);
  const std::uint8_t alone = ShowFileAs(door, "FUZZ.TXT", mode);
  door.host.SetConsoleWatched(true);
  if (Snapshot(door, alone, false) != state) {
    std::fprintf(stderr, "the end drawn alone leaves another state than the whole\n");
    std::abort();
  }
}

void Run(DoorInfo& door, std::uint8_t selector, const std::string& text) {
  static const char* const kExtensions[4] = {"ANS", "AVT", "ASC", "MSG"};
  const std::uint8_t mode = (selector / 4) % 4;
  switch (selector % 4) {
    case 0:
      door.Caller.GraphicsMode = kModeAnsi;
      InPieces(door, text, AnsiWriteLn);
      break;
    case 1:
      door.Caller.GraphicsMode = kModeAvatar;
      InPieces(door, text, AvatarWriteLn);
      break;
    case 2:
      WriteFile("FUZZ.TXT", text);
      door.Caller.GraphicsMode = mode;
      ShowBothWays(door, selector, mode);
      break;
    default:
      WriteFile(std::string("FUZZ.") + kExtensions[(selector / 16) % 4], text);
      door.Caller.GraphicsMode = mode;
      ShowDisplayFile(door, "FUZZ");
      std::remove((std::string("FUZZ.") + kExtensions[(selector / 16) % 4]).c_str());
      break;
  }
}

void CheckCursor(const Console& console) {
  int left, top, right, bottom;
  console.GetWindow(&left, &top, &right, &bottom);
  const int x = console.WhereX(), y = console.WhereY();
  if (x < 1 || y < 1 || x > right - left + 1 || y > bottom - top + 1) {
    std::fprintf(stderr, "cursor off the window: %d,%d\n", x, y);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char dir[] = "/tmp/oyez-fuzz-XXXXXX";
  if (mkdtemp(dir) == nullptr || chdir(dir) != 0) std::abort();
  StartDoor(TheCall());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  DoorInfo& door = TheCall().door;
  Fresh(door, data[0]);
  try {
    Run(door, data[0], std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  } catch (const CallEnded&) {
    std::fprintf(stderr, "the door ended while drawing\n");
    std::abort();
  }
  CheckCursor(door.console);
  return 0;
}
