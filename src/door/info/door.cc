#include "door/info/door.h"

#include "platform/process_link.h"

Door DoorInfo(ProcessLine(), SysopConsole());

std::string KeepLine(const std::string& line) { return line; }
