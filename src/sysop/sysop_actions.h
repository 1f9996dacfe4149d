// The commands of oyez-sysop, run in the door's directory. Each answers 0,
// or prints one line on standard error and answers 1 with nothing changed.
//
// Every change is made under the exclusive hold on the current message and
// through the message store that the door saves with; the message it
// replaces or removes is kept in the history first, and one line goes to
// the activity log.
#pragma once

#include "sysop/sysop_options.h"

int SysopRun(const SysopOptions& options);
