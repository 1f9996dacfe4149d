#include "door/link/environment.h"

#include "door/link/door_info.h"
#include "door/link/drop_file.h"
#include "door/link/watchdogs.h"
#include "platform/process_info.h"
#include "platform/wait.h"

void DetectEnvironment() {
  // None of the DOS multitaskers exists on the host: it counts as plain DOS
  // with the host's own version numbers.
  std::string name;
  int major = 0, minor = 0;
  HostSystemVersion(name, major, minor);
  DoorInfo.MultitaskerKind = kPlainDos;
  DoorInfo.DesqviewWindow = 0;
  DoorInfo.OsName = "DOS v" + NumberText(major) + "." + NumberText2(minor);
}

// Giving the processor away: sleep until a key or a byte from the caller
// arrives, or until the watchdogs' seconds clock next moves.
void ReleaseTimeSlice() { HostWaitForInput(WatchdogMsToNextTick()); }
