/*
 * Gives back an unchanged copy, so an empty line stays empty.
 */
#include "door/info/door.h"

std::string KeepLine(const std::string& line) { return line; }
