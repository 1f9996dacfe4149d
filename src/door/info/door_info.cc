#include "door/info/door_info.h"

DoorInfoRecord DoorInfo;

std::string KeepLine(const std::string& line) { return line; }
