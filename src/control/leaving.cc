#include "control/leaving.h"

#include "bulletin/activity_log.h"
#include "door/display/colour_codes.h"
#include "door/display/output_core.h"
#include "door/info/door.h"
#include "door/link/key_input.h"
#include "door/link/serial_link.h"
#include "door/link/spinner_wait.h"
#include "platform/console.h"
#include "platform/wait.h"
#include "util/clock_strings.h"
#include "util/credits.h"
#include "util/text_layout.h"

namespace {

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
  Print(CenterText("Now Returning to " + DoorInfo.Caller.BbsName + "...", 80));
  HostPause(1500);
  LogAndClose(TimeString() + " - " + DoorInfo.Caller.UserName + " has Quit OYEZ & Returned to the BBS");
  for (int i = 0; i < 3; ++i) ConsoleWriteLine();
  throw DoorCallEnded(CallEnd::kQuit);
}

char LogOff(const std::string& writer) {
  ClearScreen();
  for (int i = 0; i < 10; ++i) PrintLn("");
  WritePieces({{15, std::string(17, ' ') + "Are you sure you want to LogOff? ["},
               {3, "y"}, {15, "/"}, {11, "N"}, {15, "]: "}});
  const char answer = UpperKey(GetKey());
  if (answer != 'Y') return answer;
  FarewellScreen({6, 11, 3, 9, 1, "Press Any Key to LogOff: "});
  SpinnerWait();
  DoorWriteLn("", 2);
  PrintLn("");
  PrintLn("");
  SetColor(5);
  Print(CenterText("Goodbye and Thanks for Calling " + DoorInfo.Caller.BbsName + "!", 80));
  HostPause(2000);
  DrainOutput();
  LogAndClose(TimeString() + " - " + writer + " has properly logged off via OYEZ..");
  SetDtr(false);
  throw DoorCallEnded(CallEnd::kLogOff);
}
