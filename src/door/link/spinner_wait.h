// A bar that turns where the cursor stands while the door waits for a key.
#pragma once

#include "door/info/door_info.h"

// Returns when a key is waiting; does not read it. The watchdogs run on
// every turn, so a caller who has gone or whose time is up never holds it.
void SpinnerWait(DoorInfo& door);
