// The drop file DORINFO1.DEF.
#pragma once

#include "door/info/door.h"
#include <string>

// Reads the drop file at directory + "DORINFO1.DEF" into DoorInfo. Sets
// DoorResult to 9 (and changes nothing else) when it cannot be opened.
void ReadDropFile(const std::string& directory);
std::uint8_t ReadDropFile(Door& door, const std::string& directory);
