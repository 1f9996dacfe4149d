#include "door/display/status_line.h"

#include "door/info/door.h"
#include "platform/console.h"
#include "util/credits.h"
#include "util/text_layout.h"
#include "util/text_numbers.h"

namespace {

void SetWindowFor(int row, int& y) {
  if (row == 0) {
    ConsoleSetWindow(1, 1, kScreenCols, kScreenRows);
  } else if (row <= 10) {
    ConsoleSetWindow(1, row + 2, kScreenCols, kScreenRows);
  } else if (row <= 25) {
    const int last = row - DoorInfo.Output.StatusGap - 1;
    if (y > last) {
      for (int i = 0; i < DoorInfo.Output.StatusGap; ++i) ConsolePutChar(10);
      ConsoleWriteLine();
      y -= DoorInfo.Output.StatusGap + 1;
    }
    ConsoleSetWindow(1, 1, kScreenCols, last);
  }
}

const char* MultitaskerTag() {
  switch (DoorInfo.Machine.MultitaskerKind) {
    case kDesqview: return "  DV";
    case kOs2: return "OS/2";
    case kWindows: return " Win";
    default: return "    ";
  }
}

const char* GraphicsTag() {
  switch (DoorInfo.Caller.GraphicsMode) {
    case kModePlain: return "Mono";
    case kModeAnsi: return "Ansi";
    case kModeAvatar: return "Avt0";
    default: return "";
  }
}

void RightAligned(int end_col, std::uint8_t row, const std::string& text, std::uint8_t attr) {
  VideoWrite(static_cast<std::uint8_t>(end_col + 1 - static_cast<int>(text.size())), row, text, attr);
}

void DrawBar(std::uint8_t r) {
  const StatusColours& c = DoorInfo.Output.Colours;
  if (DoorInfo.Switches.ShowInfoLine && r == 25) VideoWrite(1, 24, PadRight(kCreditLine, 80), c.InfoLine);
  VideoWrite(1, r, Replicate(" ", 80), c.Frame);
  std::string second;
  if (UpperText(DoorInfo.Caller.SecondName) != UpperText(DoorInfo.Caller.UserName).str())
    second = BoundedText<21>(DoorInfo.Caller.SecondName.str()) + "  ";
  VideoWrite(2, r, second, c.SecondName);
  VideoWrite(static_cast<std::uint8_t>(2 + second.size()), r, BoundedText<21>(DoorInfo.Caller.UserName.str()), c.UserName);
  VideoWrite(61, r, "KP:      TL: ", c.Labels);
  if (DoorInfo.Switches.ShowNode) RightAligned(42, r, "Node" + NumberText(DoorInfo.Caller.NodeNumber), c.Node);
  VideoWrite(44, r, MultitaskerTag(), c.Multitasker);
  VideoWrite(55, r, GraphicsTag(), c.Graphics);
  RightAligned(53, r, DoorInfo.Call.BaudRate == 0 ? Text("Local") : NumberText(DoorInfo.Call.BaudRate), c.Speed);
}

}  // namespace

void VideoWrite(std::uint8_t col, std::uint8_t row, const std::string& text, std::uint8_t attr) {
  // Cells run on from the end of one row into the next.
  int cell = (row - 1) * kScreenCols + (col - 1);
  for (unsigned char ch : text) {
    if (cell >= 0 && cell < kScreenCols * kScreenRows)
      ConsolePutCell(cell % kScreenCols + 1, cell / kScreenCols + 1, ch, attr);
    ++cell;
  }
}

Text UpperText(const std::string& text) {
  std::string out = text;
  for (char& ch : out)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
  return out;
}

void DrawStatusLine() {
  const int x = ConsoleWhereX();
  int y = ConsoleWhereY();
  const int r = DoorInfo.Output.StatusLineRow;
  SetWindowFor(r, y);
  ConsoleGotoXY(x, y);
  if (DoorInfo.Output.StatusLineDrawn != r) {
    if (DoorInfo.Output.StatusLineDrawn >= 1 && DoorInfo.Output.StatusLineDrawn <= 25)
      VideoWrite(1, DoorInfo.Output.StatusLineDrawn, Replicate(" ", 80), 7);
    DoorInfo.Output.StatusLineDrawn = static_cast<std::uint8_t>(r);
  }
  if (r >= 1 && r <= 25) DrawBar(static_cast<std::uint8_t>(r));
  ConsoleGotoXY(x, y);
}
