// Start-up of the door unit: every field of DoorInfo to its default, the
// environment detected, the default hooks installed.
#pragma once

#include <string>

void DoorInit();

// The default hooks.
char KeepKey(char key);
void DoNothing();
std::string KeepLine(const std::string& line);
