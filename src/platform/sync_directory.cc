/*
 * Opens the directory read-only just to fsync it, and saves errno first because close may
 * overwrite it before the result is judged.
 */
#include "platform/sync_directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

int SyncDirectory(const std::string& directory) {
  const int fd = open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  const int result = fsync(fd);
  const int error = errno;
  close(fd);
  if (result != 0 && error != EINVAL && error != ENOTSUP) {
    errno = error;
    return -1;
  }
  return 0;
}
