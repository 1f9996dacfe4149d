// Leaving the door: back to the BBS, or logging off with a hang-up.
#pragma once

#include <string>

#include "bulletin/activity_log.h"
#include "door/info/door_info.h"

// The farewell, written to the log, which it closes; then throws CallEnded,
// as every end of a call does.
[[noreturn]] void QuitToBbs(DoorInfo& door, ActivityLog& log);
// Returns the answer when the caller does not confirm; otherwise hangs up,
// logs writer's farewell, closes the log and throws CallEnded.
char LogOff(DoorInfo& door, ActivityLog& log, const std::string& writer);
