#include "door/display/output_core.h"

#include <cstring>

#include "door/display/ansi_renderer.h"
#include "door/display/status_line.h"
#include "door/info/door.h"
#include "platform/console.h"
#include "platform/line.h"
#include "util/text_layout.h"

namespace {

void SendByte(std::uint8_t c) { LineTransmit(c); }

}  // namespace

bool CallerOnline() { return DoorInfo.Switches.RemoteOutput && DoorInfo.Call.BaudRate != 0; }

void DoorGate() {
  if (!DoorInfo.Call.DoorActive) {
    DoorInfo.DoorResult = kResultNotStarted;
    return;
  }
  if (DoorInfo.Output.StatusLineRow != DoorInfo.Output.StatusLineDrawn) DrawStatusLine();
  DoorInfo.DoorResult = kResultDone;
}

void DoorWrite(const std::string& text) {
  DoorGate();
  if (DoorInfo.DoorResult != kResultDone) return;
  const std::string copy = CutText(text);  // the text may be a field we change
  if (DoorInfo.Switches.LocalOutput) LocalWrite(copy.data(), copy.size());
  SendToCaller(copy.data(), copy.size());
}

void SendToCaller(const char* bytes, std::size_t size) {
  if (CallerOnline()) LineTransmitBytes(bytes, size);
}

void CountLineEnds(std::int64_t line_ends) {
  DoorInfo.Output.LineCount = static_cast<std::int16_t>(DoorInfo.Output.LineCount + line_ends);
}

void LocalWrite(const char* text, std::size_t size) {
  if (DoorInfo.Switches.LocalBell) return ConsoleWriteBytes(text, size);
  while (size > 0) {
    const void* bell = std::memchr(text, 7, size);
    const std::size_t run = bell ? static_cast<std::size_t>(static_cast<const char*>(bell) - text) : size;
    ConsoleWriteBytes(text, run);
    const std::size_t skipped = bell ? run + 1 : run;
    text += skipped;
    size -= skipped;
  }
}

void DoorWriteLn(const std::string& text, int line_ends) {
  CountLineEnds(line_ends);
  DoorWrite(text);
  for (int i = 0; i < line_ends; ++i) {
    if (DoorInfo.Switches.LocalOutput) ConsoleWriteLine();
    if (DoorInfo.Call.DoorActive && CallerOnline()) {
      SendByte(13);
      SendByte(10);
    }
  }
}

void RemoteWriteLn(const std::string& text, int line_ends) {
  const bool local = DoorInfo.Switches.LocalOutput;
  DoorInfo.Switches.LocalOutput = false;
  DoorWriteLn(text, line_ends);
  DoorInfo.Switches.LocalOutput = local;
}

void EraseBack(int count) {
  DoorWrite(CutText(Replicate("\b", count) + Replicate(" ", count) + Replicate("\b", count)));
}

void Print(const std::string& text) { DoorWrite(text); }
void PrintLn(const std::string& text) { DoorWriteLn(text, 1); }
void PrintAnsiLn(const std::string& text) { AnsiWriteLn(text, 1); }
