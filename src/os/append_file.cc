// Appending whole pieces to a shared file, on a POSIX file system.
//
// Why a record lock and not a file made aside and linked into place: the
// door directory may be shared between machines over NFS or SMB, where hard
// links are not always there but record locks are honoured, and where an
// O_APPEND write alone does not find the true end of the file (each client
// keeps its own idea of the file's size). Taking the lock makes the client
// look again; releasing it sends the bytes to the server. The same lock makes
// the head of a new file race-free: every process looks at the size under
// the lock, so the first one to get it writes the head and the others find
// it there.
#include "os/append_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/dos_files.h"
#include "os/file_io.h"
#include "os/inside_path.h"
#include "os/plain_text.h"

namespace {

std::string SystemReason(int error) { return SystemErrorText(error); }

// A file system without record locks (or a device) leaves the file
// unlocked: on one machine each append is still one whole write.
bool Lock(int fd) { return LockWholeFile(fd, FileLock::kExclusive, true) == 0; }
void Unlock(int fd) { LockWholeFile(fd, FileLock::kNone, true); }

// The size of a regular file, or -1 for anything else.
off_t RegularSize(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size;
}

// Writes bytes at the end of the file, finishing a short write. When the
// write fails part-way and the lock is held, the file is cut back to its
// size before the write (no other writer can have appended meanwhile).
bool WriteAtEnd(AppendFile& file, const std::string& bytes, bool locked) {
  const off_t start = locked ? RegularSize(file.fd) : -1;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(file.fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    file.error = SystemReason(n < 0 ? errno : EIO);
    if (done > 0 && start >= 0) {
      int ignored = ftruncate(file.fd, start);
      (void)ignored;
    }
    return false;
  }
  return true;
}

bool WriteLocked(AppendFile& file, const std::string& bytes, bool only_when_empty) {
  const bool locked = Lock(file.fd);
  bool ok = true;
  if (!only_when_empty || RegularSize(file.fd) == 0) ok = WriteAtEnd(file, bytes, locked);
  if (locked) Unlock(file.fd);
  return ok;
}

// A regular file only, never through a link: a FIFO, a device or a link
// planted in its place is refused, and nothing elsewhere is appended to.
int OpenForAppend(const std::string& path) { return InsideOpenFile(path, O_WRONLY | O_APPEND | O_CREAT); }

}  // namespace

bool AppendOpen(AppendFile& file, const std::string& name, const std::string& head) {
  if (AppendIsOpen(file)) AppendClose(file);
  file.name = name;
  file.error.clear();
  file.fd = OpenForAppend(DosResolve(name));
  if (file.fd < 0) {
    file.error = SystemReason(errno);
    return false;
  }
  if (head.empty() || WriteLocked(file, head, true)) return true;
  ::close(file.fd);
  file.fd = -1;
  return false;
}

bool AppendWrite(AppendFile& file, const std::string& bytes) {
  file.error.clear();
  if (file.fd < 0) {
    file.error = SystemReason(EBADF);
    return false;
  }
  return bytes.empty() || WriteLocked(file, bytes, false);
}

bool AppendClose(AppendFile& file) {
  file.error.clear();
  if (file.fd < 0) return true;
  const int rc = ::close(file.fd);
  file.fd = -1;
  // After EINTR the descriptor is gone all the same on Linux.
  if (rc != 0 && errno != EINTR) {
    file.error = SystemReason(errno);
    return false;
  }
  return true;
}

bool AppendIsOpen(const AppendFile& file) { return file.fd >= 0; }
