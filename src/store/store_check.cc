#include "store/store_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "os/file_io.h"
#include "os/inside_path.h"
#include "os/plain_text.h"
#include "os/unique_file.h"

namespace {

bool Failed(const std::string& name, int error, std::string& file, std::string& reason) {
  file = name;
  reason = SystemErrorText(error);
  return false;
}

// The lock is let go at once; EAGAIN or EACCES mean that another process
// holds it, which shows that the lock works.
bool LockWorks(int fd, int& error) {
  if (LockWholeFile(fd, FileLock::kExclusive, false) != 0) {
    error = errno;
    return error == EAGAIN || error == EACCES;
  }
  LockWholeFile(fd, FileLock::kNone, false);
  return true;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash != std::string::npos) return slash == 0 ? "/" : path.substr(0, slash);
  char here[PATH_MAX];
  return getcwd(here, sizeof here) ? std::string(here) : std::string(".");
}

}  // namespace

// The lock file is opened as a save opens it: a regular file, never through
// a link, so that the check cannot pass where the save would fail.
bool MessageStoreUsable(const std::string& lock_name, std::string& file, std::string& reason) {
  const int fd = InsideOpenFile(lock_name, O_RDWR | O_CREAT, 0666);
  if (fd < 0) return Failed(lock_name, errno, file, reason);
  int error = 0;
  const bool locks = LockWorks(fd, error);
  close(fd);
  if (!locks) return Failed(lock_name, error, file, reason);

  std::string name;
  const int probe = OpenUniqueFile(lock_name, ".probe-", name);
  if (probe < 0) return Failed(DirectoryOf(lock_name), errno, file, reason);
  close(probe);
  InsideUnlink(name);
  return true;
}
