#include "platform/file_status.h"

#include <fcntl.h>

// The C library's fstat asks the kernel for the status of the name ""
// relative to fd, and that name lies in the library's read-only data: the
// kernel's read of its one byte maps 64 kB of that data into a call that
// touches nothing else there. The same request, with a name of our own.
int FileStatus(int fd, struct stat& st) {
  static const char kNoName[] = "";
  return fstatat(fd, kNoName, &st, AT_EMPTY_PATH);
}
