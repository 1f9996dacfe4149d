// Asking the caller's terminal whether it speaks ANSI. A caller's terminal
// that gave no sign of an answer in time owes one: a report that comes
// later is swallowed, never taken as keys.
#pragma once

#include "door/info/door_info.h"

bool DetectAnsi(DoorInfo& door);
