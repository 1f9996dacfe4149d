// Renaming a file over another in one step, for every file the door
// replaces (the message set, its history, files written whole).
#pragma once

#include <string>

// As rename(): 0, or -1 with errno set.
int RenamePath(const std::string& from, const std::string& to);
