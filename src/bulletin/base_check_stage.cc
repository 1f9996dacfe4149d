// Before the first stage: a door directory where the message cannot be
// saved is found before the caller types a word of it.
#include "bulletin/activity_log.h"
#include "bulletin/composer_stages.h"
#include "bulletin/message_files.h"
#include "door/display/output_core.h"
#include "door/link/key_input.h"
#include "host/console_echo.h"
#include "store/store_check.h"
#include "util/clock_strings.h"
#include "util/text_layout.h"

namespace {

void TellCaller(DoorInfo& door) {
  ClearScreen(door);
  SetColor(door, 12);
  PrintLn(door, CenterText("The Message Base is Not Available! Please Inform Your SysOp!", 80));
  DoorWriteLn(door, "", 1);
  SetColor(door, 15);
  Print(door, CenterText("[ Press Any Key ]: ", 80));
  GetKey(door);  // back to the menu: the key is not a command
}

}  // namespace

bool MessageBaseReady(DoorInfo& door, ActivityLog& log) {
  std::string file, reason;
  if (MessageStoreUsable(kMessageLock, file, reason)) return true;
  HostNoteFile(file, reason);
  log.LogLine(TimeString() + " - The Message Base is Not Available: " + file + ": " + reason);
  TellCaller(door);
  return false;
}
