// Asking the caller's terminal whether it speaks ANSI.
#pragma once

#include "door/info/door_info.h"

bool DetectAnsi(DoorInfo& door);
