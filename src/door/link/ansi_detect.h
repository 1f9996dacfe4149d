// Asking the caller's terminal whether it speaks ANSI.
#pragma once

#include "door/info/door.h"

bool DetectAnsi(Door& door);

// Old form, forwarding to the process door; goes when every caller is handed the door.
bool DetectAnsi();
