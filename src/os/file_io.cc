#include "os/file_io.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr int kStallWaitMs = 100;

// Whether the kernel has open-file-description locks: found at the first
// lock taken, and kept (process-wide by nature: it is the kernel's).
bool g_ofd_locks = true;

}  // namespace

bool WriteAll(int fd, const char* data, std::size_t size, int max_stalls) {
  std::size_t done = 0;
  int stalls = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && stalls++ < max_stalls) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, kStallWaitMs);
      continue;
    }
    if (n == 0) errno = EIO;
    return false;
  }
  return true;
}

int LockWholeFile(int fd, FileLock kind, bool wait) {
  struct flock lock {};
  lock.l_type = kind == FileLock::kShared ? F_RDLCK : kind == FileLock::kExclusive ? F_WRLCK : F_UNLCK;
  lock.l_whence = SEEK_SET;  // l_start 0, l_len 0: the whole file
  int rc = -1;
#ifdef F_OFD_SETLK
  if (g_ofd_locks) {
    do {
      rc = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0 || errno != EINVAL) return rc;
    g_ofd_locks = false;  // a kernel without them refuses the command
  }
#endif
  do {
    rc = fcntl(fd, wait ? F_SETLKW : F_SETLK, &lock);
  } while (rc != 0 && errno == EINTR);
  return rc;
}
