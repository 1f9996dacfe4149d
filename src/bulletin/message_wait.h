// Waiting for the current message's lock while another node reads or saves
// it. The wait is the door's own: the caller's carrier, the time left,
// inactivity and a request to end the run are watched as in every other
// wait, and any of them ends the call from here. A lock that stays taken
// is given up after a bound, so that a stopped or lost node never holds a
// caller for ever.
#pragma once

#include "door/info/door_info.h"
#include "store/message_store.h"

inline constexpr int kMessageLockGiveUpSeconds = 30;

// True once the hold is taken (shared for a reading, exclusive for a save)
// or, for a reading, when the directory has no usable lock; false when the
// lock stayed busy for kMessageLockGiveUpSeconds.
bool WaitForMessageLock(DoorInfo& door, MessageStoreHold& hold, bool for_writing);

class ActivityLog;

// The commit records that taking the lock set aside, on standard error and
// in the log.
void ReportSetAside(ActivityLog& log, MessageStoreHold& hold);
