#include "control/title_help.h"

#include <cstdint>
#include <string>

#include "bulletin/activity_log.h"
#include "console/console.h"
#include "control/title_art.h"
#include "door/display/colour_codes.h"
#include "door/display/display_files.h"
#include "door/display/output_core.h"
#include "door/info/door_info.h"
#include "door/link/key_input.h"
#include "door/link/spinner_wait.h"
#include "util/clock_strings.h"
#include "util/credits.h"
#include "util/text_layout.h"
#include "util/text_numbers.h"

namespace {

constexpr int kBarRow = 23;  // drawn here, then pushed down to the last row

const char* const kRule = "\xC4";  // ─

// A piece of the sysop's bar: text in a colour on blue.
void BarPiece(DoorInfo& door, std::uint8_t colour, const std::string& text) {
  door.console.SetAttr(static_cast<std::uint8_t>(colour + 16));
  door.console.WriteBytes(text.data(), text.size());
}

void PrintFrameRow(DoorInfo& door, const FrameRow& row) {
  PrintAnsiLn(door, row.left);
  PrintAnsiLn(door, row.right);
}

void AnsiTitle(DoorInfo& door) {
  DoorWriteLn(door, "", 2);
  PrintFrameRow(door, AnsiFrameTop());
  PrintLn(door, "");
  for (const std::string& line : AnsiLogo()) PrintAnsiLn(door, line);
  SetColor(door, 139);
  PrintLn(door, CenterText("Multi-Line Aware!", 80));
  SetColor(door, 1);
  PrintFrameRow(door, AnsiFrameBottom());
  SetColor(door, 8);
  PrintLn(door, CenterText(std::string("Crierwall Door for RemoteAccess 2.xx  ") + kCreditLine, 80));
  PrintLn(door, "");
}

void PlainTitle(DoorInfo& door) {
  const std::string ruler = Replicate(kRule, 80);
  PrintLn(door, ruler);
  for (const std::string& line : PlainLogo()) PrintLn(door, std::string(21, ' ') + line);
  PrintLn(door, "");
  PrintLn(door, std::string(19, ' ') + "C R I E R W A L L");
  PrintLn(door, "");
  PrintLn(door, std::string(24, ' ') + kCreditLine);
  PrintLn(door, "");
  PrintLn(door, std::string(32, ' ') + kCreditSecond);
  PrintLn(door, "");
  PrintLn(door, ruler);
}

void ContinuePrompt(DoorInfo& door) {
  SetColor(door, 7), Print(door, std::string(24, ' ') + "[ ");
  SetColor(door, 15), Print(door, "PrEsS aNy kEY tO cOnTinUe ");
  SetColor(door, 7), Print(door, "]");
  SetColor(door, 8), Print(door, ": ");
}

}  // namespace

char TitleScreen(DoorInfo& door) {
  door.console.SetWindow(1, 1, kScreenCols, kScreenRows);
  LocalStatusBar(door);
  // From here on the door's screens keep clear of the bar's row.
  door.console.SetWindow(1, 1, kScreenCols, kScreenRows - 1);
  ClearScreen(door);
  if (door.Caller.GraphicsMode == kModeAnsi) AnsiTitle(door);
  else PlainTitle(door);
  PrintLn(door, "");
  // Keys typed ahead are dropped before the prompt goes out, so that a key
  // pressed in answer to it is never thrown away with them.
  FlushInput(door);
  ContinuePrompt(door);
  SpinnerWait(door);
  return GetKey(door);
}

void LocalStatusBar(DoorInfo& door) {
  const std::uint8_t before = door.console.Attr();
  door.console.GotoXY(1, kBarRow);
  BarPiece(door, 15, std::string(kScreenCols, ' '));
  door.console.GotoXY(1, kBarRow);
  BarPiece(door, 0, "\xB3 ");
  BarPiece(door, 15, door.Caller.UserName + " ");
  BarPiece(door, 3, "of ");
  BarPiece(door, 11, door.Caller.Location);
  BarPiece(door, 0, " \xB3 ");
  BarPiece(door, 13, door.Caller.GraphicsMode == kModeAnsi ? "ANSi " : "ASCii");
  BarPiece(door, 0, "\xB3 ");
  BarPiece(door, 15, "Sec: ");
  BarPiece(door, 11, NumberText(door.Caller.SecurityLevel));
  BarPiece(door, 0, " \xB3 ");
  BarPiece(door, 14, NumberText(door.Call.BaudRate) + " Bps");
  BarPiece(door, 0, " \xB3 ");
  // Two lines inserted at the top push the bar down to the last row; what
  // wrapped past column 80 goes off the bottom with the old last rows.
  door.console.GotoXY(1, 1);
  // Back on black, in the colour the door's text had before the bar: a
  // plain-text caller's screens never set the local colour themselves.
  door.console.SetAttr(static_cast<std::uint8_t>(before & 0x8F));
  door.console.InsertLine();
  door.console.InsertLine();
}

void ShowHelp(DoorInfo& door, ActivityLog& log) {
  ClearScreen(door);
  if (ShowDisplayFile(door, "OYEZHELP") == kResultFileNotFound) {
    ClearScreen(door);
    SetColor(door, 15);
    PrintLn(door, CenterText("HelpFiles are Missing! /*/ Help Is Not Available..", 80));
    PrintLn(door, CenterText("Please Inform Your SysOp!", 80));
    log.LogLine(TimeString() + " - OYEZHELP.ANS/.ASC are Missing!!");
  } else {
    log.LogLine(TimeString() + " - " + door.Caller.UserName + " Viewed the HelpFile..");
  }
  DoorWriteLn(door, "", 1);
  SetColor(door, 15);
  Print(door, CenterText("[ Press Any Key ]: ", 80));
  GetKey(door);  // any key goes back to the menu: it is not a command
}
