#include "bulletin/reader.h"

#include "bulletin/activity_log.h"
#include "bulletin/message_files.h"
#include "bulletin/message_wait.h"
#include "door/display/colour_codes.h"
#include "door/display/display_files.h"
#include "door/display/output_core.h"
#include "door/info/door.h"
#include "door/link/key_input.h"
#include "door/link/spinner_wait.h"
#include "util/clock_strings.h"
#include "util/credits.h"
#include "util/text_layout.h"

namespace {

const char* const kRule = "\xC4";  // ─
const char* const kDot = "\xFA";   // ·

// The capitals light grey, the other letters white.
void NoMessageNotice() {
  DoorWrite("\a\a\a");
  WritePieces({{7, "A M"}, {15, "essage "}, {7, "M"}, {15, "ust "}, {7, "E"}, {15, "xist in "},
          {7, "O"}, {15, "rder to "}, {7, "R"}, {15, "ead "}, {7, "O"}, {15, "ne"}, {11, "..."}});
}

// The record file in a frame of the door's own, for a message without a
// display form. The 80-column lines wrap on their own.
void FramedRecordFile() {
  SetColor(9);
  DoorWrite(Replicate(kRule, 80));
  SetColor(15);
  SetBackground(1);
  DoorWrite(PadRight(CenterText(kCreditLine, 80), 80));
  SetColor(9);
  DoorWrite(Replicate(kRule, 80));
  SetColor(15);
  ShowFile(kRecordFile);
  DoorWriteLn("", 1);
  WritePieces({{9, Replicate(kRule, 2)}, {13, kDot}, {15, TimeString()}, {13, kDot}, {9, Replicate(kRule, 57)},
          {13, kDot}, {15, DateString()}, {13, kDot}, {9, kRule}});
}

// The lock stayed taken: another node is saving, or a node stopped while
// it held the message.
void BusyNotice() {
  DoorWrite("\a");
  SetColor(12);
  PrintLn(CenterText("The Message is Busy! /*/ Another Node is Using It..", 80));
  SetColor(15);
  PrintLn(CenterText("Please Try Again Later!", 80));
}

// Under the shared lock: a message being replaced is not looked at until
// it is whole. False when the lock could not be had.
bool ShowCurrentMessage() {
  MessageStoreHold hold(CurrentMessageSet());
  if (!WaitForMessageLock(hold, false)) {
    BusyNotice();
    return false;
  }
  if (!FileExists(kRecordFile)) NoMessageNotice();
  else ShowDisplayFile(kMessageBase);
  if (DoorInfo.DoorResult == kResultFileNotFound) FramedRecordFile();
  else SetColor(15);
  return true;
}

}  // namespace

char ReadMessage() {
  ClearScreen();
  const bool shown = ShowCurrentMessage();
  DoorWriteLn("", 2);
  SetColor(7);
  DoorWrite(CenterText("[Press Any Key]: ", 75));
  SpinnerWait();
  const char key = GetKey();
  if (shown) LogLine(TimeString() + " - " + DoorInfo.Caller.UserName + " has Read the Current Message..");
  else LogLine(TimeString() + " - " + DoorInfo.Caller.UserName + " Could NOT Read the Message: OYEZ.LCK Was Busy!");
  return key;
}
