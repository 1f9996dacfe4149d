/*
 * Returns its argument as a new string, matching the LineFilterHook signature.
 */
#include "door/info/door_info.h"

std::string KeepLine(const std::string& line) { return line; }
