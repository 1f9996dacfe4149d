// Small facts of the host: for the door's environment detection, and the
// process's own number for the names of its temporary files.
#pragma once

#include <string>

// The kernel's name and release, e.g. "Linux" and "6.1.0".
void HostSystemVersion(std::string& name, int& major, int& minor);

// This process's id, as getpid() gives it.
long HostProcessId();
