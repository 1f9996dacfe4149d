// Small facts of the host for the door's environment detection.
#pragma once

#include <string>

// The kernel's name and release, e.g. "Linux" and "6.1.0".
void HostSystemVersion(std::string& name, int& major, int& minor);
