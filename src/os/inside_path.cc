/*
 * Carries out file operations relative to a directory descriptor, so that no symbolic link is
 * followed on a relative path. An operation first builds a Parent, which walks to the directory
 * holding the last component and keeps it open, then applies an *at() call to that component
 * alone; listing and syncing get there through InsideOpenDirectory. Failures travel in errno, so
 * the cleanup steps save it and put it back.
 */
#include "os/inside_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "os/directory_names.h"

namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A directory's name opened without following it: a link there says ELOOP
// (the open itself says ENOTDIR, which would tell nothing).
int OpenDirectoryAt(int at, const std::string& name) {
  const int fd = openat(at, name.c_str(), kDirectoryFlags);
  struct stat st {};
  if (fd < 0 && errno == ENOTDIR && fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
    errno = ELOOP;
  return fd;
}

// The directory a path's last component is in, open, and that component
// ("" for the directory itself).
class Parent {
 public:
  Parent(const std::string& path, int base) { Open(path, base); }
  // Runs after the caller's return value is settled, so a close that changed errno would hide the
  // reason the caller is about to read.
  ~Parent() {
    const int error = errno;
    if (owned_) close(fd_);
    errno = error;
  }
  Parent(const Parent&) = delete;
  Parent& operator=(const Parent&) = delete;

  // AT_FDCWD is itself negative, so the sign alone cannot tell a failed walk (-1) from the working
  // directory.
  bool ok() const { return fd_ >= 0 || fd_ == AT_FDCWD; }
  int fd() const { return fd_; }
  const std::string& last() const { return last_; }

 private:
  // The new descriptor was opened relative to the old one, so the old one is closed only now. The
  // caller's base is never owned and so never closed; after a failed open, fd_ is -1 and owned_ is
  // false.
  void Replace(int fd) {
    const int error = errno;
    if (owned_) close(fd_);
    errno = error;
    fd_ = fd;
    owned_ = fd >= 0;
  }

  // For "nodes/4/" the trailing slash goes, last_ becomes "4" and only "nodes" is walked. For "/"
  // last_ is empty and the root itself is opened. A path without a slash stays at base.
  void Open(std::string path, int base) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::size_t slash = path.rfind('/');
    last_ = slash == std::string::npos ? path : path.substr(slash + 1);
    if (last_ == ".") last_.clear();
    fd_ = base;
    if (slash == std::string::npos) return;
    std::string walk = path.substr(0, slash);
    if (path[0] == '/') {  // named by the sysop: taken as given
      Replace(open(walk.empty() ? "/" : walk.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      return;
    }
    std::size_t from = 0;
    while (from <= walk.size() && ok()) {
      std::size_t end = walk.find('/', from);
      if (end == std::string::npos) end = walk.size();
      const std::string part = walk.substr(from, end - from);
      from = end + 1;
      if (part.empty() || part == ".") continue;
      Replace(OpenDirectoryAt(fd_, part));
    }
  }

  int fd_ = AT_FDCWD;
  bool owned_ = false;
  std::string last_;
};

// Why a name that the open refused is refused: a FIFO opened for writing
// with no reader says ENXIO, which would tell nothing.
int KindError(const Parent& parent, int error) {
  struct stat st {};
  if (error == ENXIO && fstatat(parent.fd(), parent.last().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      !S_ISREG(st.st_mode))
    return kNotRegularFile;
  return error;
}

// errno is set after the close, which could otherwise overwrite it.
int Refuse(int fd, int error) {
  close(fd);
  errno = error;
  return -1;
}

}  // namespace

int InsideOpenFile(const std::string& path, int flags, mode_t mode, int base) {
  const Parent parent(path, base);
  if (!parent.ok()) return -1;
  if (parent.last().empty()) {
    errno = EISDIR;
    return -1;
  }
  const int fd = openat(parent.fd(), parent.last().c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                        mode);
  if (fd < 0) {
    errno = KindError(parent, errno);
    return -1;
  }
  struct stat st {};
  // The kind is asked of the open descriptor, not of the name, so the name cannot be pointed at
  // something else between the check and the use.
  if (fstat(fd, &st) != 0) return Refuse(fd, errno);
  if (!S_ISREG(st.st_mode)) return Refuse(fd, S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile);
  if (!(flags & O_NONBLOCK)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

int InsideOpenDirectory(const std::string& path, int base) {
  const Parent parent(path, base);
  if (!parent.ok()) return -1;
  // AT_FDCWD is no real descriptor and cannot be duplicated, so "." is opened instead. Otherwise
  // the caller gets a duplicate, because Parent closes its own descriptor on return and base stays
  // the caller's.
  if (parent.last().empty())
    return parent.fd() == AT_FDCWD ? open(".", kDirectoryFlags) : fcntl(parent.fd(), F_DUPFD_CLOEXEC, 0);
  return OpenDirectoryAt(parent.fd(), parent.last());
}

int InsideMakeDirectory(const std::string& path, mode_t mode, int base) {
  const Parent parent(path, base);
  if (!parent.ok()) return -1;
  if (mkdirat(parent.fd(), parent.last().c_str(), mode) == 0) return 0;
  // Something already has the name: only a real directory counts as success. The look does not
  // follow links, so a link to a directory fails with ELOOP and a plain file with ENOTDIR.
  if (errno != EEXIST) return -1;
  struct stat st {};
  if (fstatat(parent.fd(), parent.last().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  if (S_ISDIR(st.st_mode)) return 0;
  errno = S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR;
  return -1;
}

int InsideStatus(const std::string& path, struct stat& st, int base) {
  const Parent parent(path, base);
  if (!parent.ok()) return -1;
  // fstatat refuses an empty name unless told otherwise, so the directory itself is asked for as
  // ".".
  return fstatat(parent.fd(), parent.last().empty() ? "." : parent.last().c_str(), &st, AT_SYMLINK_NOFOLLOW);
}

int InsideRename(const std::string& from, const std::string& to, int base) {
  const Parent a(from, base), b(to, base);
  if (!a.ok() || !b.ok()) return -1;
  return renameat(a.fd(), a.last().c_str(), b.fd(), b.last().c_str());
}

int InsideUnlink(const std::string& path, int base) {
  const Parent parent(path, base);
  if (!parent.ok()) return -1;
  return unlinkat(parent.fd(), parent.last().c_str(), 0);
}

int InsideLink(const std::string& from, const std::string& to, int base) {
  const Parent a(from, base), b(to, base);
  if (!a.ok() || !b.ok()) return -1;
  // With flags 0 linkat links a symbolic link itself rather than its target.
  return linkat(a.fd(), a.last().c_str(), b.fd(), b.last().c_str(), 0);
}

bool InsideList(const std::string& directory, std::vector<std::string>& names, int base) {
  const int fd = InsideOpenDirectory(directory, base);
  if (fd < 0) return false;
  const bool listed = ListDirectoryAt(fd, names);
  const int error = errno;
  close(fd);
  errno = error;
  return listed;
}

int InsideSync(const std::string& directory, int base) {
  const int fd = InsideOpenDirectory(directory, base);
  if (fd < 0) return -1;
  const int result = fsync(fd);
  const int error = errno;
  close(fd);
  errno = error;
  return result;
}
