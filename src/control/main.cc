// oyez: a bulletin door. Started by the BBS as
//     RA=/bbs oyez /bbs/node1/
// in the door's own directory.
#include "bulletin/activity_log.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "console/terminal_view.h"
#include "control/command_line.h"
#include "control/program_flow.h"
#include "door/info/door_info.h"
#include "door/link/door_init.h"
#include "door/link/serial_link.h"
#include "host/host.h"
#include "line/line.h"
#include "os/call_end.h"

int main(int argc, char** argv) {
  if (argc > 1 && AnswerInfoOption(argv[1])) return 0;
  // The sysop's console, and the view that shows it on the sysop's terminal
  // and keeps the screen dump; both are there before the host reads
  // OYEZ_SCREEN, so that a refusal before the call also leaves its screen.
  Console console;
  TerminalView view(console);
  ViewInstall(view);
  // The caller's line and the local keyboard, which the host attaches at the
  // start of the call, and the door that works on them.
  Line line;
  Keyboard keyboard;
  Host host(argc, argv, line, keyboard);
  DoorInfo door(line, console, keyboard, host);
  DoorInit(door);
  // The log outlives the call: the farewells write their lines and close it
  // before they end the call; after any other end it is let go once the
  // orderly end is done.
  ActivityLog log;
  // Every end of the call comes here, as the one exception; the orderly end
  // runs on the way out, and its code is the process's.
  try {
    DoorMain(door, log);
  } catch (const CallEnded& end) {
    return DoorFinish(door, end);
  }
}
