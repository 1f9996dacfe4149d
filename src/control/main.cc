// oyez: a bulletin door. Started by the BBS as
//     RA=/bbs oyez /bbs/node1/
// in the door's own directory.
#include "control/command_line.h"
#include "control/program_flow.h"
#include "door/link/door_init.h"
#include "door/link/serial_link.h"
#include "platform/call_end.h"
#include "platform/host.h"

int main(int argc, char** argv) {
  if (argc > 1 && AnswerInfoOption(argv[1])) return 0;
  HostStart(argc, argv);
  DoorInit();
  // Every end of the call comes here, as the one exception; the orderly end
  // runs on the way out, and its code is the process's.
  try {
    DoorMain();
  } catch (const CallEnded& end) {
    return DoorFinish(end);
  }
}
