#include "bulletin/message_wait.h"

#include <algorithm>
#include <cstdint>

#include "bulletin/activity_log.h"
#include "bulletin/message_files.h"
#include "door/link/key_input.h"
#include "door/link/watchdogs.h"
#include "host/console_echo.h"
#include "host/wait.h"
#include "os/clock.h"
#include "util/clock_strings.h"

namespace {

// Between two attempts the door sleeps this long at most, and never past
// the watchdogs' next second.
constexpr int kRetryMs = 250;

}  // namespace

void ReportSetAside(ActivityLog& log, MessageStoreHold& hold) {
  for (const std::string& aside : hold.TakeSetAside()) {
    HostNoteFile(kMessageCommit, "not made by a save; set aside as " + aside + ", the message stays as it was");
    log.LogLine(TimeString() + " - " + kMessageCommit + " Was NOT Made by OYEZ! Set Aside as " + aside + "..");
  }
}

bool WaitForMessageLock(DoorInfo& door, MessageStoreHold& hold, bool for_writing) {
  const std::int64_t give_up = ClockMonotonicMs() + kMessageLockGiveUpSeconds * 1000;
  for (;;) {
    const LockTry got = for_writing ? hold.TryWrite() : hold.TryRead();
    if (got != LockTry::kBusy) return true;
    if (ClockMonotonicMs() >= give_up) return false;
    WatchWithoutKey(door);  // a caller gone, time up or a request to end ends the call here
    HostPause(door.line, std::min(kRetryMs, WatchdogMsToNextTick(door)));
  }
}
