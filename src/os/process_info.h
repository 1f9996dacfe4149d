// Small facts of the host: for the door's environment detection, the
// process's own number for the names of its temporary files, and what its
// processor can do for the few loops that go over every byte of a file.
#pragma once

#include <string>

// The kernel's name and release, e.g. "Linux" and "6.1.0".
void HostSystemVersion(std::string& name, int& major, int& minor);

// This process's id, as getpid() gives it.
long HostProcessId();

// Whether the processor has the 32-byte vector instructions of AVX2 (most
// x86-64 processors made since 2013); asked once.
bool ProcessorHasAvx2();
