// What the sysop's tool needs of Linux beyond the door's own layer: its
// working directory, whether it talks to a person, and reading a file that
// others append to.
#pragma once

#include <cstdint>
#include <string>

// False with reason set when the directory cannot be entered.
bool SysopEnterDirectory(const std::string& directory, std::string& reason);

// True when standard input and standard output are both terminals.
bool SysopOnTerminal();

// False with reason set when new files cannot be made in the directory
// (read-only, no rights), so that nothing is started that cannot finish.
bool SysopCanWriteIn(const std::string& directory, std::string& reason);

// The bytes of a file from offset to its end (none when it has shrunk);
// false with reason set when it cannot be read.
bool SysopReadFrom(const std::string& path, std::int64_t offset, std::string& bytes, std::string& reason);

// Writes bytes to standard output at once; false when it is gone.
bool SysopPrint(const std::string& bytes);
