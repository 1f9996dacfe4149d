/*
 * Draws a bar of call data in one row of the local console and keeps scrolling text out of that
 * row. DrawStatusLine fits the text window around StatusLineRow, blanks the row the bar has left,
 * has DrawBar paint the new one and puts the cursor back. StatusLineDrawn carries the bar's last
 * row from call to call.
 */
#include "door/display/status_line.h"

#include "console/console.h"
#include "door/info/door_info.h"
#include "util/credits.h"
#include "util/text_layout.h"
#include "util/text_numbers.h"

namespace {

void SetWindowFor(Console& console, const OutputState& output, int row, int& y) {
  if (row == 0) {
    console.SetWindow(1, 1, kScreenCols, kScreenRows);
  } else if (row <= 10) {
    console.SetWindow(1, row + 2, kScreenCols, kScreenRows);
  } else if (row <= 25) {
    const int last = row - output.StatusGap - 1;
    // With row 25 and a gap of 1 the last text row is 23. A cursor on row 25 gets one line feed
    // and one line end, and y drops by 2 to 23, which DrawStatusLine then uses. This comes before
    // SetWindow cuts those rows off.
    if (y > last) {
      for (int i = 0; i < output.StatusGap; ++i) console.PutChar(10);
      console.WriteLine();
      y -= output.StatusGap + 1;
    }
    console.SetWindow(1, 1, kScreenCols, last);
  }
}

const char* MultitaskerTag(const MachineInfo& machine) {
  switch (machine.MultitaskerKind) {
    case kDesqview: return "  DV";
    case kOs2: return "OS/2";
    case kWindows: return " Win";
    default: return "    ";
  }
}

const char* GraphicsTag(const CallerData& caller) {
  switch (caller.GraphicsMode) {
    case kModePlain: return "Mono";
    case kModeAnsi: return "Ansi";
    case kModeAvatar: return "Avt0";
    default: return "";
  }
}

// Cells run on from the end of one row into the next.
void PutCells(Console& console, std::uint8_t col, std::uint8_t row, const std::string& text, std::uint8_t attr) {
  // Cells count from 0: with 80 columns, column 80 of row 24 is cell 1919, and the next character
  // goes to 1920, column 1 of row 25.
  int cell = (row - 1) * kScreenCols + (col - 1);
  for (unsigned char ch : text) {
    if (cell >= 0 && cell < kScreenCols * kScreenRows)
      console.PutCell(cell % kScreenCols + 1, cell / kScreenCols + 1, ch, attr);
    ++cell;
  }
}

void RightAligned(Console& console, int end_col, std::uint8_t row, const std::string& text, std::uint8_t attr) {
  // "Local" ending at column 53 starts at 53 + 1 - 5 = 49.
  PutCells(console, static_cast<std::uint8_t>(end_col + 1 - static_cast<int>(text.size())), row, text, attr);
}

void DrawBar(DoorInfo& door, std::uint8_t r) {
  Console& console = door.console;
  const CallerData& caller = door.Caller;
  const StatusColours& c = door.Output.Colours;
  if (door.Switches.ShowInfoLine && r == 25) PutCells(console, 1, 24, PadRight(kCreditLine, 80), c.InfoLine);
  PutCells(console, 1, r, Replicate(" ", 80), c.Frame);
  std::string second;
  if (UpperText(caller.SecondName) != UpperText(caller.UserName).str())
    second = BoundedText<21>(caller.SecondName.str()) + "  ";
  PutCells(console, 2, r, second, c.SecondName);
  // A 21-character second name makes second 23 long, so the user name can fill columns 25 to 45.
  // The node and multitasker fields are drawn later, so they win where they overlap it.
  PutCells(console, static_cast<std::uint8_t>(2 + second.size()), r, BoundedText<21>(caller.UserName.str()),
           c.UserName);
  PutCells(console, 61, r, "KP:      TL: ", c.Labels);
  if (door.Switches.ShowNode) RightAligned(console, 42, r, "Node" + NumberText(caller.NodeNumber), c.Node);
  PutCells(console, 44, r, MultitaskerTag(door.Machine), c.Multitasker);
  PutCells(console, 55, r, GraphicsTag(caller), c.Graphics);
  RightAligned(console, 53, r, door.Call.BaudRate == 0 ? Text("Local") : NumberText(door.Call.BaudRate), c.Speed);
}

}  // namespace

void VideoWrite(DoorInfo& door, std::uint8_t col, std::uint8_t row, const std::string& text, std::uint8_t attr) {
  PutCells(door.console, col, row, text, attr);
}

// Only a to z change; bytes from 128 up keep their value.
Text UpperText(const std::string& text) {
  std::string out = text;
  for (char& ch : out)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
  return out;
}

void DrawStatusLine(DoorInfo& door) {
  Console& console = door.console;
  OutputState& output = door.Output;
  const int x = console.WhereX();
  int y = console.WhereY();
  const int r = output.StatusLineRow;
  SetWindowFor(console, output, r, y);
  console.GotoXY(x, y);
  // A row of 0 gets here too, so switching the bar off also wipes the old one.
  if (output.StatusLineDrawn != r) {
    if (output.StatusLineDrawn >= 1 && output.StatusLineDrawn <= 25)
      PutCells(console, 1, output.StatusLineDrawn, Replicate(" ", 80), 7);
    output.StatusLineDrawn = static_cast<std::uint8_t>(r);
  }
  if (r >= 1 && r <= 25) DrawBar(door, static_cast<std::uint8_t>(r));
  console.GotoXY(x, y);
}
