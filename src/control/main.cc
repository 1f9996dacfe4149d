// oyez: a bulletin door. Started by the BBS as
//     RA=/bbs oyez /bbs/node1/
// in the door's own directory.
#include "control/command_line.h"
#include "control/program_flow.h"
#include "door/link/door_init.h"
#include "platform/host.h"

int main(int argc, char** argv) {
  if (argc > 1 && AnswerInfoOption(argv[1])) return 0;
  HostStart(argc, argv);
  DoorInit();
  DoorMain(argc, argv);
}
