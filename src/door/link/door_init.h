// Start-up of the door unit: every part of the door to its default, the
// environment detected, the default hooks installed.
#pragma once

#include "door/info/door_info.h"

void DoorInit(DoorInfo& door);
