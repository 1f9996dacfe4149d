// A file replaced whole: the bytes go to a temporary name beside it, which
// is then renamed over it, so that a reader sees the old file or the new
// one, never a part of either.
#pragma once

#include <string>

// The working directory as a base for ReplaceFile (the value of AT_FDCWD).
inline constexpr int kReplaceHere = -100;

// durable also flushes the file and the rename to the disk before it
// returns (for files a crash must not lose). The file gets the mode any new
// file of the process gets (0666 less the umask); the temporary is private
// until it is whole. The path is taken as every path inside the door's
// directory is (inside_path.h), from base. False with the system's reason;
// no temporary file stays.
bool ReplaceFile(const std::string& path, const std::string& bytes, bool durable, std::string& error,
                 int base = kReplaceHere);
