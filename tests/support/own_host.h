// A host on a line and a keyboard of its own, for tests below the door: one
// started as the door starts it (signals caught, SIGPIPE ignored), or one
// whose orderly end a forked child runs as the main program would.
#pragma once

#include "console/keyboard.h"
#include "host/host.h"
#include "line/line.h"

struct OwnHost {
  Line line;
  Keyboard keyboard;
  Host host{line, keyboard};
};
