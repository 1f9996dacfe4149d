#include "bulletin/reader.h"

#include "bulletin/activity_log.h"
#include "bulletin/message_files.h"
#include "bulletin/message_wait.h"
#include "door/display/colour_codes.h"
#include "door/display/display_files.h"
#include "door/display/output_core.h"
#include "door/info/door_info.h"
#include "door/link/key_input.h"
#include "door/link/spinner_wait.h"
#include "util/clock_strings.h"
#include "util/credits.h"
#include "util/text_layout.h"

namespace {

const char* const kRule = "\xC4";  // ─
const char* const kDot = "\xFA";   // ·

// The capitals light grey, the other letters white.
void NoMessageNotice(DoorInfo& door) {
  DoorWrite(door, "\a\a\a");
  WritePieces(door, {{7, "A M"}, {15, "essage "}, {7, "M"}, {15, "ust "}, {7, "E"}, {15, "xist in "},
          {7, "O"}, {15, "rder to "}, {7, "R"}, {15, "ead "}, {7, "O"}, {15, "ne"}, {11, "..."}});
}

// The record file in a frame of the door's own, for a message without a
// display form. The 80-column lines wrap on their own.
void FramedRecordFile(DoorInfo& door) {
  SetColor(door, 9);
  DoorWrite(door, Replicate(kRule, 80));
  SetColor(door, 15);
  SetBackground(door, 1);
  DoorWrite(door, PadRight(CenterText(kCreditLine, 80), 80));
  SetColor(door, 9);
  DoorWrite(door, Replicate(kRule, 80));
  SetColor(door, 15);
  ShowFile(door, kRecordFile);
  DoorWriteLn(door, "", 1);
  WritePieces(door, {{9, Replicate(kRule, 2)}, {13, kDot}, {15, TimeString()}, {13, kDot}, {9, Replicate(kRule, 57)},
          {13, kDot}, {15, DateString()}, {13, kDot}, {9, kRule}});
}

// The lock stayed taken: another node is saving, or a node stopped while
// it held the message.
void BusyNotice(DoorInfo& door) {
  DoorWrite(door, "\a");
  SetColor(door, 12);
  PrintLn(door, CenterText("The Message is Busy! /*/ Another Node is Using It..", 80));
  SetColor(door, 15);
  PrintLn(door, CenterText("Please Try Again Later!", 80));
}

// Under the shared lock: a message being replaced is not looked at until
// it is whole. False when the lock could not be had.
// A save that another node could not finish (this door may not write the
// directory) counts as one going on.
bool ShowCurrentMessage(DoorInfo& door, ActivityLog& log) {
  MessageStoreHold hold(CurrentMessageSet());
  const bool held = WaitForMessageLock(door, hold, false);
  ReportSetAside(log, hold);
  if (!held || hold.ReadsCommitted()) {
    BusyNotice(door);
    return false;
  }
  std::uint8_t shown = kResultDone;
  if (!FileExists(kRecordFile)) NoMessageNotice(door);
  else shown = ShowDisplayFile(door, kMessageBase);
  if (shown == kResultFileNotFound) FramedRecordFile(door);
  else SetColor(door, 15);
  return true;
}

}  // namespace

char ReadMessage(DoorInfo& door, ActivityLog& log) {
  ClearScreen(door);
  const bool shown = ShowCurrentMessage(door, log);
  DoorWriteLn(door, "", 2);
  SetColor(door, 7);
  DoorWrite(door, CenterText("[Press Any Key]: ", 75));
  SpinnerWait(door);
  const char key = GetKey(door);
  if (shown) log.LogLine(TimeString() + " - " + door.Caller.UserName + " has Read the Current Message..");
  else log.LogLine(TimeString() + " - " + door.Caller.UserName + " Could NOT Read the Message: OYEZ.LCK Was Busy!");
  return key;
}
