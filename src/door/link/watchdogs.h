// Carrier, inactivity and time-limit watchdogs, run on every pass of the key
// wait.
#pragma once

#include "door/info/door.h"
#include <cstdint>

#include "util/bounded_text.h"

Text TimeLeftString(Door& door);

// The clock step of one pass: charges the seconds elapsed since the last
// pass to SecondsLeft and IdleSeconds.
void WatchdogClockStep(Door& door);
// Inactivity, time limit, one-minute warning, status figures and carrier,
// in that order. Any of them may end the call: it says why on the screens
// and throws CallEnded (platform/call_end.h).
void WatchdogChecks(Door& door);
// Restarts the step count (the link start does it).
void WatchdogRestartClock(Door& door);

// Milliseconds until the seconds clock of the watchdogs next moves (1..1000).
int WatchdogMsToNextTick(Door& door);
