// The drop file DORINFO1.DEF.
#pragma once

#include "door/info/door.h"
#include <string>

// Reads the drop file at directory + "DORINFO1.DEF" into the door.
// kResultFileNotFound (also left in DoorResult, and nothing else changed)
// when it cannot be opened; kResultDone when it was read.
std::uint8_t ReadDropFile(Door& door, const std::string& directory);

// Old form, forwarding to the process door; goes when every caller is handed the door.
void ReadDropFile(const std::string& directory);
