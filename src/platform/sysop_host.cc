/*
 * Small wrappers over system calls; those that take a reason fill it with the path and the
 * system's message when they return false. SysopEnterDirectory changes the working directory of
 * the whole process, so relative paths passed to the other functions afterwards resolve against
 * the new one.
 */
#include "platform/sysop_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_status.h"

namespace {

std::string Reason(int error) { return std::strerror(error); }

}  // namespace

bool SysopEnterDirectory(const std::string& directory, std::string& reason) {
  if (chdir(directory.c_str()) == 0) return true;
  reason = directory + ": " + Reason(errno);
  return false;
}

bool SysopOnTerminal() { return isatty(0) && isatty(1); }

bool SysopCanWriteIn(const std::string& directory, std::string& reason) {
  if (access(directory.c_str(), W_OK | X_OK) == 0) return true;
  reason = directory + ": " + Reason(errno);
  return false;
}

bool SysopReadFrom(const std::string& path, std::int64_t offset, std::string& bytes, std::string& reason) {
  bytes.clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    reason = path + ": " + Reason(errno);
    return false;
  }
  struct stat st {};
  // Having nothing new is a success: a 500-byte file read from offset 500 returns true with bytes
  // empty.
  if (FileStatus(fd, st) != 0 || st.st_size <= offset || lseek(fd, offset, SEEK_SET) < 0) {
    close(fd);
    return true;
  }
  char buffer[8192];
  // Reads until end of file rather than up to st_size, so bytes appended since the size was taken
  // are included.
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason = path + ": " + Reason(errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return true;
}

bool SysopPrint(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part of the bytes, so each round continues from done.
    const ssize_t n = write(1, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}
