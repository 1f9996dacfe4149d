#include "door/link/environment.h"

#include <string>

#include "door/info/door_info.h"
#include "door/link/watchdogs.h"
#include "host/wait.h"
#include "os/process_info.h"
#include "util/text_numbers.h"

namespace {

bool WindowsEnhanced(int major) { return major != 0x00 && major != 0x01 && major != 0x80 && major != 0xFF; }

}  // namespace

EnvironmentAnswers HostEnvironmentAnswers() {
  EnvironmentAnswers answers;
  std::string name;
  HostSystemVersion(name, answers.dos_major, answers.dos_minor);
  return answers;
}

void DetectEnvironmentFrom(DoorInfo& door, const EnvironmentAnswers& a) {
  MachineInfo& machine = door.Machine;
  machine.MultitaskerKind = kPlainDos;
  if (a.dos_major >= 10) machine.MultitaskerKind = kOs2;
  else if (a.desqview) machine.MultitaskerKind = kDesqview;
  else if (WindowsEnhanced(a.windows_major)) machine.MultitaskerKind = kWindows;
}

void DetectEnvironment(DoorInfo& door) { DetectEnvironmentFrom(door, HostEnvironmentAnswers()); }

// Every kind gives the processor away the same way on the host: sleep until
// a key or a byte from the caller arrives, or until the watchdogs' seconds
// clock next moves.
void ReleaseTimeSlice(DoorInfo& door) { HostWaitForInput(door.line, door.keyboard, WatchdogMsToNextTick(door)); }
