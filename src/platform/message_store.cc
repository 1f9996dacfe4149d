// The message set on a POSIX file system: record locks through fcntl (open
// file description locks where the kernel has them, which stay with the
// descriptor rather than the process), and renames within one directory,
// which network file systems honour as local ones do.
#include "platform/message_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/host.h"

namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask
// A temporary file is named "." + the final name + this + a random tag.
constexpr const char* kTempMark = ".new-";
constexpr int kTempAttempts = 100;

MessageStoreStepHook g_step_hook = nullptr;
int g_step = 0;
int g_read_fd = -1;

void Step() {
  if (g_step_hook) g_step_hook(g_step);
  ++g_step;
}

std::string Reason(int error) { return std::strerror(error); }

struct PathParts {
  std::string directory;  // "" or ending with "/"
  std::string base;
};

PathParts Split(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// --- Locks -----------------------------------------------------------------------

int SetLock(int fd, short type, bool wait) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // the whole file
  int result;
#ifdef F_OFD_SETLKW
  do {
    result = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
  } while (result != 0 && errno == EINTR);
  // Kernels without descriptor locks refuse the command: a process lock
  // serves as well, since the door opens the lock file only once at a time.
  if (result == 0 || errno != EINVAL) return result;
#endif
  do {
    result = fcntl(fd, wait ? F_SETLKW : F_SETLK, &lock);
  } while (result != 0 && errno == EINTR);
  return result;
}

int OpenLockFile(const std::string& name, bool writable) {
  const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, kNewFileMode);
  if (fd >= 0 || writable) return fd;
  return open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
}

// A reading abandoned half-way (the run ended in the middle of it in a test,
// say) must not hold the set against this process's own next use of it.
void DropReadLock() {
  if (g_read_fd >= 0) close(g_read_fd);
  g_read_fd = -1;
}

// --- One replacement ---------------------------------------------------------------

struct Replacement {
  std::string lock_name;
  int lock_fd = -1;
  std::vector<std::string> temps;  // created so far, parallel to the files
};

[[noreturn]] void Fail(Replacement& r, const std::string& name, int error) {
  for (const std::string& temp : r.temps) unlink(temp.c_str());
  if (r.lock_fd >= 0) close(r.lock_fd);
  HostFileFailure(name, Reason(error));
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The process id keeps writers apart even when they were forked with the
// same generator state.
std::string RandomTag() {
  static std::mt19937 generator(std::random_device{}());
  char tag[24];
  std::snprintf(tag, sizeof tag, "%x-%08x", static_cast<unsigned>(getpid()),
                static_cast<unsigned>(generator()));
  return tag;
}

// Creates a file of a new, unique name beside path; the descriptor, or -1.
int CreateTemp(const std::string& path, std::string& temp) {
  const PathParts parts = Split(path);
  for (int i = 0; i < kTempAttempts; ++i) {
    temp = parts.directory + "." + parts.base + kTempMark + RandomTag();
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, kNewFileMode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// The new content under its temporary name, on the disk.
void WriteTemp(Replacement& r, const StoredFile& file) {
  std::string temp;
  const int fd = CreateTemp(file.name, temp);
  if (fd < 0) Fail(r, file.name, errno);
  r.temps.push_back(temp);
  if (!WriteAll(fd, file.bytes) || fsync(fd) != 0) {
    const int error = errno;
    close(fd);
    Fail(r, file.name, error);
  }
  if (close(fd) != 0) Fail(r, file.name, errno);
  Step();
}

// Renames and removals reach the disk in order: a later step is never on
// the disk without the earlier ones.
void SyncDirectory(Replacement& r, const std::string& directory) {
  const std::string dir = directory.empty() ? "." : directory;
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) Fail(r, dir, errno);
  const int result = fsync(fd);
  const int error = errno;
  close(fd);
  // Some file systems cannot sync a directory; their renames are ordered.
  if (result != 0 && error != EINVAL && error != ENOTSUP) Fail(r, dir, error);
}

bool IsTempOf(const std::string& entry, const std::string& base) {
  const std::string prefix = "." + base + kTempMark;
  return entry.size() > prefix.size() && entry.compare(0, prefix.size(), prefix) == 0;
}

// Removes every entry of the directory that pick chooses.
template <typename Pick>
void RemoveEntries(const std::string& directory, Pick pick) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    if (pick(std::string(entry->d_name))) unlink((directory + entry->d_name).c_str());
  }
  closedir(dir);
}

// Under the exclusive lock nobody else is writing temporary files, so any
// found now were left by a writer that was stopped.
void RemoveStaleTemps(const std::string& directory, const StoredFile& record,
                      const std::vector<StoredFile>& others) {
  RemoveEntries(directory, [&](const std::string& name) {
    bool stale = IsTempOf(name, Split(record.name).base);
    for (const StoredFile& other : others) stale = stale || IsTempOf(name, Split(other.name).base);
    return stale;
  });
}

// Files are looked up without regard to case, so a record file of the same
// name in other capitals would keep the old set alive: it is withdrawn with
// the record file itself.
void WithdrawRecord(Replacement& r, const std::string& directory, const StoredFile& record) {
  if (unlink(record.name.c_str()) != 0 && errno != ENOENT) Fail(r, record.name, errno);
  const std::string base = Split(record.name).base;
  RemoveEntries(directory, [&](const std::string& name) {
    return name != base && strcasecmp(name.c_str(), base.c_str()) == 0;
  });
}

void TakeWriteLock(Replacement& r) {
  DropReadLock();
  r.lock_fd = OpenLockFile(r.lock_name, true);
  if (r.lock_fd < 0) Fail(r, r.lock_name, errno);
  if (SetLock(r.lock_fd, F_WRLCK, true) != 0) Fail(r, r.lock_name, errno);
  Step();
}

void MoveIntoPlace(Replacement& r, const std::string& temp, const std::string& name) {
  if (rename(temp.c_str(), name.c_str()) != 0) Fail(r, name, errno);
  Step();
}

}  // namespace

void MessageStoreReplace(const std::string& lock_name, const StoredFile& record,
                         const std::vector<StoredFile>& others) {
  g_step = 0;
  Replacement r;
  r.lock_name = lock_name;
  const std::string directory = Split(record.name).directory;
  TakeWriteLock(r);
  RemoveStaleTemps(directory, record, others);
  Step();
  for (const StoredFile& file : others) WriteTemp(r, file);
  WriteTemp(r, record);
  // From here on the old set is withdrawn; the new one appears whole.
  WithdrawRecord(r, directory, record);
  SyncDirectory(r, directory);
  Step();
  for (std::size_t i = 0; i < others.size(); ++i) MoveIntoPlace(r, r.temps[i], others[i].name);
  SyncDirectory(r, directory);
  Step();
  MoveIntoPlace(r, r.temps.back(), record.name);
  r.temps.clear();
  SyncDirectory(r, directory);
  Step();
  close(r.lock_fd);
}

void MessageStoreReadBegin(const std::string& lock_name) {
  DropReadLock();
  const int fd = OpenLockFile(lock_name, false);
  if (fd < 0) return;
  if (SetLock(fd, F_RDLCK, true) != 0) {
    close(fd);
    return;
  }
  g_read_fd = fd;
}

void MessageStoreReadEnd() { DropReadLock(); }

void MessageStoreSetStepHook(MessageStoreStepHook hook) { g_step_hook = hook; }
