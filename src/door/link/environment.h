// What the door runs under, and giving the processor away while it waits.
#pragma once

#include "door/info/door_info.h"

// The machine's answers to the door's questions about its environment.
struct EnvironmentAnswers {
  int dos_major = 0, dos_minor = 0;
  // The DESQview presence call: whether it answered, its version (major,
  // minor) and the number of the door's own program.
  bool desqview = false;
  int desqview_major = 0, desqview_minor = 0, desqview_window = 0;
  // The Windows enhanced-mode check: 0, 1, 80h and FFh mean no such Windows.
  int windows_major = 0, windows_minor = 0;
};

// The host's answers: no multitasker of those kinds, the kernel's release
// as the system's version.
EnvironmentAnswers HostEnvironmentAnswers();

// Fills MultitaskerKind from the answers: OS/2 first, then DESQview, then
// Windows, else plain DOS.
void DetectEnvironmentFrom(DoorInfo& door, const EnvironmentAnswers& answers);
void DetectEnvironment(DoorInfo& door);  // from the host's answers

// One idle pass: sleep until input or the next tick.
void ReleaseTimeSlice(DoorInfo& door);
