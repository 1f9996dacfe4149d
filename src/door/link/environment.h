// What the door runs under, and giving the processor away while it waits.
#pragma once

void DetectEnvironment();  // fills MultitaskerKind, OsName, DesqviewWindow
void ReleaseTimeSlice();   // one idle pass: sleep until input or the next tick
