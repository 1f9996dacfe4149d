/*
 * Ends a call in one of two ways, both built on the same farewell screen and the same closing step
 * for the log. Each shows the farewell, waits, says goodbye, writes the last log entry and closes
 * the log before it throws CallEnded; logging off also asks for confirmation first and drops DTR
 * near the end. The throw has to stay last, because nothing placed after it would run.
 */
#include "control/leaving.h"

#include "bulletin/activity_log.h"
#include "door/display/colour_codes.h"
#include "door/display/output_core.h"
#include "door/info/door_info.h"
#include "door/link/key_input.h"
#include "door/link/serial_link.h"
#include "door/link/spinner_wait.h"
#include "host/wait.h"
#include "util/clock_strings.h"
#include "util/credits.h"
#include "util/text_layout.h"

namespace {

void LogAndClose(ActivityLog& log, const std::string& line) {
  log.LogLines({line, Replicate("\xC4", 78)});
  log.CloseLog();
}

// The lines of a farewell screen down to its key prompt.
struct Farewell {
  // Quitting passes 8 and logging off 6, so after the clear the credit line lands on row 9 or row
  // 7.
  int leading_line_ends;
  std::uint8_t credit_colour, thanks_colour, prompt_colour;
  int after_thanks;
  const char* prompt;
};

void FarewellScreen(DoorInfo& door, const Farewell& f) {
  ClearScreen(door);
  DoorWriteLn(door, "", f.leading_line_ends);
  SetColor(door, f.credit_colour);
  DoorWriteLn(door, CenterText(kCreditLine, 80), 2);
  SetColor(door, f.thanks_colour);
  PrintLn(door, CenterText("Thanks for using OYEZ! v1.02", 80));
  DoorWriteLn(door, "", f.after_thanks);
  SetColor(door, 15);
  Print(door, CenterText("Made in the USA! ", 80));
  DoorWriteLn(door, "", 2);
  SetColor(door, f.prompt_colour);
  Print(door, CenterText(f.prompt, 80));
}

}  // namespace

void QuitToBbs(DoorInfo& door, ActivityLog& log) {
  FarewellScreen(door, {8, 9, 11, 11, 1, "Press *ANY* Key to Quit: "});
  SpinnerWait(door);
  DoorWriteLn(door, "", 2);
  SetColor(door, 5);
  Print(door, CenterText("Now Returning to " + door.Caller.BbsName + "...", 80));
  HostPause(door.line, 1500);
  LogAndClose(log, TimeString() + " - " + door.Caller.UserName + " has Quit OYEZ & Returned to the BBS");
  for (int i = 0; i < 3; ++i) door.console.WriteLine();
  throw DoorCallEnded(door, CallEnd::kQuit);
}

char LogOff(DoorInfo& door, ActivityLog& log, const std::string& writer) {
  ClearScreen(door);
  for (int i = 0; i < 10; ++i) PrintLn(door, "");
  WritePieces(door, {{15, std::string(17, ' ') + "Are you sure you want to LogOff? ["},
               {3, "y"}, {15, "/"}, {11, "N"}, {15, "]: "}});
  const char answer = UpperKey(GetKey(door));
  // Only Y confirms, in either case. Any other key goes back upper-cased to Dispatch and becomes
  // the menu's key, so a Q typed here ends the menu loop.
  if (answer != 'Y') return answer;
  FarewellScreen(door, {6, 11, 3, 9, 1, "Press Any Key to LogOff: "});
  SpinnerWait(door);
  DoorWriteLn(door, "", 2);
  PrintLn(door, "");
  PrintLn(door, "");
  SetColor(door, 5);
  Print(door, CenterText("Goodbye and Thanks for Calling " + door.Caller.BbsName + "!", 80));
  HostPause(door.line, 2000);
  // The goodbye has to be sent before DTR falls: a modem hangs up on that signal, and text still
  // waiting would be lost.
  DrainOutput(door);
  LogAndClose(log, TimeString() + " - " + writer + " has properly logged off via OYEZ..");
  SetDtr(door, false);
  throw DoorCallEnded(door, CallEnd::kLogOff);
}
