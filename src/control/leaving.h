// Leaving the door: back to the BBS, or logging off with a hang-up.
#pragma once

#include <string>

// The farewell; then throws CallEnded, as every end of a call does.
[[noreturn]] void QuitToBbs();
// Returns the answer when the caller does not confirm; otherwise hangs up,
// logs writer's farewell and throws CallEnded.
char LogOff(const std::string& writer);
