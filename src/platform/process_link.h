// The process's one caller's line, until the main program makes the line
// and hands it down: the door record that stands in for the process's door
// binds to it at start, and the Line... free functions (line.h) act on it.
#pragma once

#include "platform/line.h"

Line& ProcessLine();
