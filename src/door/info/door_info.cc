#include "door/info/door_info.h"

DoorInfoRecord DoorInfo;

char KeepKey(char key) { return key; }
void DoNothing() {}
std::string KeepLine(const std::string& line) { return line; }
