// Display files: the sysop's prepared screens in ANSI, AVATAR or plain form.
#pragma once

#include <cstdint>
#include <string>

#include "door/info/door_info.h"

// Each returns kResultFileNotFound when there is no such file,
// kResultNotStarted before the door starts, kResultWrongMode when its lines
// are in codes the caller does not take (they are shown nowhere), else
// kResultDone.
//
// The form of base_name (everything from the first dot of its own name on
// cut off) for the caller's mode: .ANS or .AVT, else .ASC, else .MSG, the
// last two as plain text. A mode with no form shows nothing and gives
// kResultDone.
std::uint8_t ShowDisplayFile(DoorInfo& door, const std::string& base_name);
// The file itself, in the caller's mode.
std::uint8_t ShowFile(DoorInfo& door, const std::string& name);
std::uint8_t ShowFileAs(DoorInfo& door, const std::string& name, std::uint8_t mode);
