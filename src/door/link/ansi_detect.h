// Asking the caller's terminal whether it speaks ANSI.
#pragma once

#include "door/info/door.h"

bool DetectAnsi(Door& door);
