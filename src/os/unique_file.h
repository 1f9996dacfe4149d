// A new file under a name nobody else holds, as mkstemp makes one: the
// given prefix and six random letters and digits, created exclusively and
// readable by its owner alone.
#pragma once

#include <fcntl.h>

#include <string>

// The open descriptor (read and write, closed on exec) with name set to the
// file's path, or -1 with errno set. A name that exists is passed over for
// another. The path is taken as every path inside the door's directory is
// (inside_path.h), from base.
int OpenUniqueFile(const std::string& prefix, std::string& name, int base = AT_FDCWD);
