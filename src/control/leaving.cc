#include "control/leaving.h"

#include "control/activity_log.h"
#include "control/program_flow.h"
#include "door/display/colour_codes.h"
#include "door/display/output_core.h"
#include "door/info/door_info.h"
#include "door/link/key_input.h"
#include "door/link/serial_link.h"
#include "platform/console.h"
#include "platform/wait.h"
#include "util/clock_strings.h"
#include "util/credits.h"
#include "util/text_layout.h"

namespace {

struct Frame {
  std::uint8_t colour;
  const char* glyph;
};

const Frame kSpinner[8] = {{15, "\xB3"}, {11, "/"}, {3, "-"},  {9, "\\"},
                           {1, "\xB3"},  {15, "/"}, {11, "-"}, {3, "\\"}};

void LogAndClose(const std::string& line) {
  LogLines({line, Replicate("\xC4", 78)});
  CloseLog();
}

// The lines of a farewell screen down to its key prompt.
struct Farewell {
  int leading_line_ends;
  std::uint8_t credit_colour, thanks_colour, prompt_colour;
  int after_thanks;
  const char* prompt;
};

void FarewellScreen(const Farewell& f) {
  ClearScreen();
  DoorWriteLn("", f.leading_line_ends);
  SetColor(f.credit_colour);
  DoorWriteLn(CenterText(kCreditLine, 80), 2);
  SetColor(f.thanks_colour);
  PrintLn(CenterText("Thanks for using OYEZ! v1.02", 80));
  DoorWriteLn("", f.after_thanks);
  SetColor(15);
  Print(CenterText("Made in the USA! ", 80));
  DoorWriteLn("", 2);
  SetColor(f.prompt_colour);
  Print(CenterText(f.prompt, 80));
}

}  // namespace

void QuitToBbs() {
  FarewellScreen({8, 9, 11, 11, 1, "Press *ANY* Key to Quit: "});
  SpinnerWait();
  DoorWriteLn("", 2);
  SetColor(5);
  Print(CenterText("Now Returning to " + DoorInfo.BbsName + "...", 80));
  HostPause(1500);
  LogAndClose(TimeString() + " - " + DoorInfo.UserName + " has Quit OYEZ & Returned to the BBS");
  for (int i = 0; i < 3; ++i) ConsoleWriteLine();
  throw DoorCallEnded(CallEnd::kQuit);
}

void LogOff() {
  ClearScreen();
  for (int i = 0; i < 10; ++i) PrintLn("");
  WritePieces({{15, std::string(17, ' ') + "Are you sure you want to LogOff? ["},
               {3, "y"}, {15, "/"}, {11, "N"}, {15, "]: "}});
  CommandKey = UpperKey(GetKey());
  if (CommandKey != 'Y') return;
  FarewellScreen({6, 11, 3, 9, 1, "Press Any Key to LogOff: "});
  SpinnerWait();
  DoorWriteLn("", 2);
  PrintLn("");
  PrintLn("");
  SetColor(5);
  Print(CenterText("Goodbye and Thanks for Calling " + DoorInfo.BbsName + "!", 80));
  HostPause(2000);
  DrainOutput();
  LogAndClose(TimeString() + " - " + WriterName + " has properly logged off via OYEZ..");
  SetDtr(false);
  throw DoorCallEnded(CallEnd::kLogOff);
}

void SpinnerWait() {
  for (;;) {
    HideCursor();
    for (const Frame& f : kSpinner) {
      SetColor(f.colour);
      Print(f.glyph);
      HostPause(120);
      Print("\b");
    }
    SetColor(15);
    Print("\xB3");
    Print("\b");
    if (KeyReady()) break;
    WatchWithoutKey();
  }
  ShowCursor();
}
