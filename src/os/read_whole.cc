/*
 * Drains a descriptor in pieces and closes it, even after a failed read.
 */
#include "os/read_whole.h"

#include <unistd.h>

#include <cerrno>

int ReadWholeAndClose(int fd, std::string& bytes, std::size_t limit) {
  char buffer[8192];
  int error = 0;
  // Tested before each read, so bytes can end up past limit by at most one buffer.
  while (bytes.size() <= limit) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return error;
}
