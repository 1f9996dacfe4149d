#include "control/title_help.h"

#include <cstdint>
#include <string>

#include "bulletin/activity_log.h"
#include "control/title_art.h"
#include "door/display/colour_codes.h"
#include "door/display/display_files.h"
#include "door/display/output_core.h"
#include "door/info/door.h"
#include "door/link/key_input.h"
#include "door/link/spinner_wait.h"
#include "platform/console.h"
#include "util/clock_strings.h"
#include "util/credits.h"
#include "util/text_layout.h"
#include "util/text_numbers.h"

namespace {

constexpr int kBarRow = 23;  // drawn here, then pushed down to the last row

const char* const kRule = "\xC4";  // ─

// A piece of the sysop's bar: text in a colour on blue.
void BarPiece(std::uint8_t colour, const std::string& text) {
  ConsoleSetAttr(static_cast<std::uint8_t>(colour + 16));
  ConsoleWrite(text);
}

void PrintFrameRow(const FrameRow& row) {
  PrintAnsiLn(row.left);
  PrintAnsiLn(row.right);
}

void AnsiTitle() {
  DoorWriteLn("", 2);
  PrintFrameRow(AnsiFrameTop());
  PrintLn("");
  for (const std::string& line : AnsiLogo()) PrintAnsiLn(line);
  SetColor(139);
  PrintLn(CenterText("Multi-Line Aware!", 80));
  SetColor(1);
  PrintFrameRow(AnsiFrameBottom());
  SetColor(8);
  PrintLn(CenterText(std::string("Crierwall Door for RemoteAccess 2.xx  ") + kCreditLine, 80));
  PrintLn("");
}

void PlainTitle() {
  const std::string ruler = Replicate(kRule, 80);
  PrintLn(ruler);
  for (const std::string& line : PlainLogo()) PrintLn(std::string(21, ' ') + line);
  PrintLn("");
  PrintLn(std::string(19, ' ') + "C R I E R W A L L");
  PrintLn("");
  PrintLn(std::string(24, ' ') + kCreditLine);
  PrintLn("");
  PrintLn(std::string(32, ' ') + kCreditSecond);
  PrintLn("");
  PrintLn(ruler);
}

void ContinuePrompt() {
  SetColor(7), Print(std::string(24, ' ') + "[ ");
  SetColor(15), Print("PrEsS aNy kEY tO cOnTinUe ");
  SetColor(7), Print("]");
  SetColor(8), Print(": ");
}

}  // namespace

char TitleScreen() {
  ConsoleSetWindow(1, 1, kScreenCols, kScreenRows);
  LocalStatusBar();
  // From here on the door's screens keep clear of the bar's row.
  ConsoleSetWindow(1, 1, kScreenCols, kScreenRows - 1);
  ClearScreen();
  if (DoorInfo.Caller.GraphicsMode == kModeAnsi) AnsiTitle();
  else PlainTitle();
  PrintLn("");
  // Keys typed ahead are dropped before the prompt goes out, so that a key
  // pressed in answer to it is never thrown away with them.
  FlushInput();
  ContinuePrompt();
  SpinnerWait();
  return GetKey();
}

void LocalStatusBar() {
  const std::uint8_t before = ConsoleAttr();
  ConsoleGotoXY(1, kBarRow);
  BarPiece(15, std::string(kScreenCols, ' '));
  ConsoleGotoXY(1, kBarRow);
  BarPiece(0, "\xB3 ");
  BarPiece(15, DoorInfo.Caller.UserName + " ");
  BarPiece(3, "of ");
  BarPiece(11, DoorInfo.Caller.Location);
  BarPiece(0, " \xB3 ");
  BarPiece(13, DoorInfo.Caller.GraphicsMode == kModeAnsi ? "ANSi " : "ASCii");
  BarPiece(0, "\xB3 ");
  BarPiece(15, "Sec: ");
  BarPiece(11, NumberText(DoorInfo.Caller.SecurityLevel));
  BarPiece(0, " \xB3 ");
  BarPiece(14, NumberText(DoorInfo.Call.BaudRate) + " Bps");
  BarPiece(0, " \xB3 ");
  // Two lines inserted at the top push the bar down to the last row; what
  // wrapped past column 80 goes off the bottom with the old last rows.
  ConsoleGotoXY(1, 1);
  // Back on black, in the colour the door's text had before the bar: a
  // plain-text caller's screens never set the local colour themselves.
  ConsoleSetAttr(static_cast<std::uint8_t>(before & 0x8F));
  ConsoleInsertLine();
  ConsoleInsertLine();
}

void ShowHelp() {
  ClearScreen();
  ShowDisplayFile("OYEZHELP");
  if (DoorInfo.DoorResult == kResultFileNotFound) {
    ClearScreen();
    SetColor(15);
    PrintLn(CenterText("HelpFiles are Missing! /*/ Help Is Not Available..", 80));
    PrintLn(CenterText("Please Inform Your SysOp!", 80));
    LogLine(TimeString() + " - OYEZHELP.ANS/.ASC are Missing!!");
  } else {
    LogLine(TimeString() + " - " + DoorInfo.Caller.UserName + " Viewed the HelpFile..");
  }
  DoorWriteLn("", 1);
  SetColor(15);
  Print(CenterText("[ Press Any Key ]: ", 80));
  GetKey();  // any key goes back to the menu: it is not a command
}
