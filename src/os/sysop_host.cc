/*
 * Wraps the system calls behind the sysop's tool, turning errno into a reason that starts with the
 * path. SysopFollow keeps one descriptor and its own read offset between calls: ReadNew opens the
 * file on first use, reads to the end, and only then looks for a replacement under the name.
 */
#include "os/sysop_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os/inside_path.h"
#include "os/plain_text.h"

namespace {

std::string Reason(int error) { return SystemErrorText(error); }

}  // namespace

bool SysopEnterDirectory(const std::string& directory, std::string& reason) {
  if (chdir(directory.c_str()) == 0) return true;
  reason = directory + ": " + Reason(errno);
  return false;
}

bool SysopOnTerminal() { return isatty(0) && isatty(1); }
bool SysopOutputIsTerminal() { return isatty(1); }

bool SysopCanWriteIn(const std::string& directory, std::string& reason) {
  // Making a file in a directory takes both write and search permission on it.
  if (access(directory.c_str(), W_OK | X_OK) == 0) return true;
  reason = directory + ": " + Reason(errno);
  return false;
}

SysopFollow::~SysopFollow() {
  if (fd_ >= 0) close(fd_);
}

bool SysopFollow::OpenPath(std::string& reason) {
  const int fd = InsideOpenFile(path_, O_RDONLY);
  if (fd < 0) {
    reason = path_ + ": " + Reason(errno);
    return false;
  }
  // The old descriptor is given up only once the new one is open, so a failed open leaves the
  // current file and offset as they were.
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
  offset_ = 0;
  return true;
}

bool SysopFollow::ReadToEnd(std::string& bytes, std::string& reason) {
  struct stat st {};
  // After 500 bytes were read, a size of 120 sends the offset back to 0.
  if (fstat(fd_, &st) == 0 && st.st_size < offset_) offset_ = 0;  // truncated
  char buffer[8192];
  for (;;) {
    const ssize_t n = pread(fd_, buffer, sizeof buffer, offset_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason = path_ + ": " + Reason(errno);
      return false;
    }
    if (n == 0) return true;
    bytes.append(buffer, static_cast<std::size_t>(n));
    offset_ += n;
  }
}

// Another file under the name than the one read; a name with no file yet is
// not (the writer makes the new one at its next entry).
bool SysopFollow::Replaced() const {
  struct stat named {}, open_file {};
  if (InsideStatus(path_, named) != 0 || fstat(fd_, &open_file) != 0) return false;
  // Inode numbers are unique only within one device, so both are compared.
  return named.st_dev != open_file.st_dev || named.st_ino != open_file.st_ino;
}

bool SysopFollow::ReadNew(std::string& bytes, std::string& reason) {
  bytes.clear();
  if (fd_ < 0 && !OpenPath(reason)) return false;
  if (!ReadToEnd(bytes, reason)) return false;
  if (!Replaced()) return true;
  // The new file's bytes are appended after the old file's last ones, keeping them in order.
  return OpenPath(reason) && ReadToEnd(bytes, reason);
}

bool SysopPrint(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take fewer bytes than offered; the loop goes on from done.
    const ssize_t n = write(1, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}
