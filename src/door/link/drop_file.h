// The drop file DORINFO1.DEF.
#pragma once

#include <string>

#include "door/info/door_info.h"

// Reads the drop file at directory + "DORINFO1.DEF" into the door.
// Answers kResultFileNotFound (and changes nothing) when it cannot be
// opened, kResultDone when it was read.
std::uint8_t ReadDropFile(DoorInfo& door, const std::string& directory);
