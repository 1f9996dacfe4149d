// Reading an open file to its end.
#pragma once

#include <cstddef>
#include <string>

// Appends what fd holds, up to its end or until bytes has passed limit, to
// bytes, and closes fd. 0, or the errno of the read that failed (what was
// read before it stays in bytes).
int ReadWholeAndClose(int fd, std::string& bytes, std::size_t limit = std::string::npos);
