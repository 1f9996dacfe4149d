// Writing a whole buffer and locking a whole file: the two things every
// file the door shares is written and locked with.
#pragma once

#include <cstddef>
#include <string>

// Writes size bytes, through partial writes and signals. False with errno
// set (EIO for a write that took nothing). A descriptor that would block
// (a full terminal) is waited for, at most max_stalls times of a tenth of a
// second; 0 gives up at the first. Async-signal-safe.
bool WriteAll(int fd, const char* data, std::size_t size, int max_stalls = 0);
inline bool WriteAll(int fd, const std::string& bytes, int max_stalls = 0) {
  return WriteAll(fd, bytes.data(), bytes.size(), max_stalls);
}

enum class FileLock { kShared, kExclusive, kNone };

// A record lock on the whole file (also as it grows): an open-file-
// description lock where the kernel has them (it belongs to the descriptor
// alone, so no other open of the file in the process can drop it), else a
// process lock, which serves as well where a process holds the file once.
// wait: block until it is had. 0, or -1 with errno set (EAGAIN or EACCES:
// another holds it).
int LockWholeFile(int fd, FileLock kind, bool wait);
