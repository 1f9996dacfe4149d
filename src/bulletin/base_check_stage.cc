// Before the first stage: a door directory where the message cannot be
// saved is found before the caller types a word of it.
#include "bulletin/activity_log.h"
#include "bulletin/composer_stages.h"
#include "bulletin/message_files.h"
#include "host/console_echo.h"
#include "store/store_check.h"
#include "util/clock_strings.h"

bool MessageBaseReady(DoorInfo& door, ActivityLog& log) {
  std::string file, reason;
  if (MessageStoreUsable(kMessageLock, file, reason)) return true;
  HostNoteFile(file, reason);
  log.LogLine(TimeString() + " - The Message Base is Not Available: " + file + ": " + reason);
  ComposerNotice(door, "The Message Base is Not Available! Please Inform Your SysOp!", "[ Press Any Key ]: ");
  return false;
}
