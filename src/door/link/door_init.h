// Start-up of the door unit: every field of DoorInfo to its default, the
// environment detected, the default hooks installed.
#pragma once

#include "door/info/door.h"

void DoorInit();
void DoorInit(Door& door);
