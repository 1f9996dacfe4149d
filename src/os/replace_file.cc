/*
 * Writes the bytes to a fresh temporary file, then renames it over the path. Each step runs only
 * if those before it succeeded, and a failure removes the temporary and reports the first reason.
 */
#include "os/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "os/file_io.h"
#include "os/inside_path.h"
#include "os/plain_text.h"
#include "os/unique_file.h"

namespace {

static_assert(kReplaceHere == AT_FDCWD, "the working directory's base");

// The mode open() would give a new file: the umask is read by setting it.
mode_t NewFileMode() {
  const mode_t mask = umask(022);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool ReplaceFile(const std::string& path, const std::string& bytes, bool durable, std::string& error, int base) {
  std::string temp;
  const int fd = OpenUniqueFile(path, ".new-", temp, 0600, base);
  if (fd < 0) {
    error = SystemErrorText(errno);
    return false;
  }
  // The flush comes before the rename, so the name never points at data not yet flushed when
  // durable is set. The chain stops at the first failure, leaving its errno for the next line.
  bool ok = fchmod(fd, NewFileMode()) == 0 && WriteAll(fd, bytes) && (!durable || fsync(fd) == 0);
  if (!ok) error = SystemErrorText(errno);
  if (close(fd) != 0 && ok) {
    error = SystemErrorText(errno);
    ok = false;
  }
  if (ok && InsideRename(temp, path, base) != 0) {
    error = SystemErrorText(errno);
    ok = false;
  }
  if (!ok) {
    InsideUnlink(temp, base);
    return false;
  }
  if (durable) {
    const std::size_t slash = path.rfind('/');
    // The rename changes the directory, so that is flushed too: "a/b" gives "a", "/b" gives "/",
    // and "b" gives "".
    InsideSync(slash == std::string::npos ? "" : slash == 0 ? "/" : path.substr(0, slash), base);
  }
  return true;
}
