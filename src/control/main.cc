// oyez: a bulletin door. Started by the BBS as
//     RA=/bbs oyez /bbs/node1/
// in the door's own directory.
#include "control/program_flow.h"
#include "door/link/door_init.h"
#include "platform/host.h"

int main(int argc, char** argv) {
  HostStart(argc, argv);
  DoorInit();
  DoorMain(argc, argv);
}
