#include "door/display/output_core.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

#include "console/console.h"
#include "door/display/ansi_renderer.h"
#include "door/display/status_line.h"
#include "door/info/door_info.h"
#include "util/text_layout.h"

// Tests neither DoorActive nor LinkUp; a BaudRate of 0 means a local call.
bool CallerOnline(DoorInfo& door) { return door.Switches.RemoteOutput && door.Call.BaudRate != 0; }

std::uint8_t DoorGate(DoorInfo& door) {
  if (!door.Call.DoorActive) return kResultNotStarted;
  // DrawStatusLine records the row it drew, so the next write finds the two equal and skips the
  // redraw. It draws straight to the console and never comes back through this gate.
  if (door.Output.StatusLineRow != door.Output.StatusLineDrawn) DrawStatusLine(door);
  return kResultDone;
}

void DoorWrite(DoorInfo& door, const std::string& text) {
  if (DoorGate(door) != kResultDone) return;
  const std::string copy = CutText(text);  // the text may be a field we change
  if (door.Switches.LocalOutput) LocalWrite(door, copy.data(), copy.size());
  SendToCaller(door, copy.data(), copy.size());
}

void SendToCaller(DoorInfo& door, const char* bytes, std::size_t size) {
  if (CallerOnline(door)) door.line.Send(bytes, size);
}

void CountLineEnds(DoorInfo& door, std::int64_t line_ends) {
  // The sum is made in 64 bits and then narrowed to 16, so a count past 32767 does not fit the
  // field.
  door.Output.LineCount = static_cast<std::int16_t>(door.Output.LineCount + line_ends);
}

void LocalWrite(DoorInfo& door, const char* text, std::size_t size) {
  LocalWrite(door.console, door.Switches.LocalBell, text, size);
}

void LocalWrite(Console& console, bool bells, const char* text, std::size_t size) {
  if (bells) return console.WriteBytes(text, size);
  while (size > 0) {
    // Byte 7 is the bell. With "ab", a bell and "c", the first pass writes "ab" and skips three
    // bytes, and the second writes "c".
    const void* bell = std::memchr(text, 7, size);
    const std::size_t run = bell ? static_cast<std::size_t>(static_cast<const char*>(bell) - text) : size;
    console.WriteBytes(text, run);
    const std::size_t skipped = bell ? run + 1 : run;
    text += skipped;
    size -= skipped;
  }
}

void DoorWriteLn(DoorInfo& door, const std::string& text, int line_ends) {
  // Counted before the gate is asked, so the count moves even when DoorWrite shows nothing.
  CountLineEnds(door, line_ends);
  DoorWrite(door, text);
  for (int i = 0; i < line_ends; ++i) {
    if (door.Switches.LocalOutput) door.console.WriteLine();
    if (door.Call.DoorActive && CallerOnline(door)) door.line.Send("\r\n", 2);
  }
}

void RemoteWriteLn(DoorInfo& door, const std::string& text, int line_ends) {
  // DoorWriteLn reads the switch for the text and again for each line end, so it stays off for the
  // whole call and then gets its earlier value back.
  const bool local = door.Switches.LocalOutput;
  door.Switches.LocalOutput = false;
  DoorWriteLn(door, text, line_ends);
  door.Switches.LocalOutput = local;
}

// Backspace, blank, backspace for each character, at most 255 bytes in all.
void EraseBack(DoorInfo& door, int count) {
  // Capping before the multiplication keeps the size small for a huge count; zero or less gives an
  // empty text. Up to 85 characters the three runs fit whole in 255 bytes.
  const std::size_t each = count > 0 ? std::min<std::size_t>(static_cast<std::size_t>(count), kMaxText) : 0;
  std::string text(3 * each, ' ');
  std::fill_n(text.begin(), each, '\b');
  std::fill_n(text.begin() + static_cast<std::ptrdiff_t>(2 * each), each, '\b');
  DoorWrite(door, CutText(std::move(text)));
}

void Print(DoorInfo& door, const std::string& text) { DoorWrite(door, text); }
void PrintLn(DoorInfo& door, const std::string& text) { DoorWriteLn(door, text, 1); }
void PrintAnsiLn(DoorInfo& door, const std::string& text) { AnsiWriteLn(door, text, 1); }
