// Carrier, inactivity and time-limit watchdogs, run on every pass of the key
// wait.
#pragma once

#include "door/info/door_info.h"
#include <cstdint>

#include "util/bounded_text.h"

Text TimeLeftString(DoorInfo& door);

// The clock step of one pass: charges the seconds elapsed since the last
// pass to SecondsLeft and IdleSeconds.
void WatchdogClockStep(DoorInfo& door);
// Inactivity, time limit, one-minute warning, status figures and carrier,
// in that order. Any of them may end the call: it says why on the screens
// and throws CallEnded (os/call_end.h).
void WatchdogChecks(DoorInfo& door);
// Restarts the step count (the link start does it).
void WatchdogRestartClock(DoorInfo& door);

// Milliseconds until the seconds clock of the watchdogs next moves (1..1000).
int WatchdogMsToNextTick(DoorInfo& door);
