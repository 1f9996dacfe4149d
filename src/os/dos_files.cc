// Files as the door names them, on a POSIX file system.
#include "os/dos_files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "os/directory_names.h"
#include "os/inside_path.h"
#include "os/plain_text.h"

namespace {

constexpr std::int64_t kSmallestBuffer = 4096;

// A regular file itself: a link to one does not count.
bool IsRegularFile(const std::string& path) {
  struct stat st;
  return InsideStatus(path, st) == 0 && S_ISREG(st.st_mode);
}

// Every regular file of directory whose name matches base without regard to
// the case of A..Z. Sorted, so that the pick does not depend on the order in
// which the directory happens to list its entries.
std::vector<std::string> CaseBlindMatches(const std::string& directory, const std::string& base) {
  std::vector<std::string> names, found;
  ListDirectory(directory, names);
  for (const std::string& name : names) {
    if (SameIgnoringCase(name, base) && IsRegularFile(directory + name)) found.push_back(name);
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::string SystemReason(int error) { return SystemErrorText(error); }

// A read that a signal interrupts is simply tried again.
ssize_t ReadSome(int fd, char* into, std::size_t count) {
  ssize_t n;
  do {
    n = ::read(fd, into, count);
  } while (n < 0 && errno == EINTR);
  return n;
}

// Opens name for reading without ever blocking on a FIFO or a device, and
// refuses anything but a regular file. Returns the descriptor, or -1 with
// the reason in error (when given: a caller that only asks whether the
// file opens spares the making of the text).
int OpenRegular(const std::string& name, std::int64_t& size, std::string* error) {
  const int fd = InsideOpenFile(name, O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    if (error) *error = SystemReason(errno);
    if (fd >= 0) ::close(fd);
    return -1;
  }
  size = st.st_size;
  return fd;
}

}  // namespace

std::string DosResolve(const std::string& name) {
  if (name.empty() || IsRegularFile(name)) return name;
  const std::size_t slash = name.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  const std::string base = name.substr(directory.size());
  if (base.empty()) return name;
  const std::vector<std::string> found = CaseBlindMatches(directory, base);
  return found.empty() ? name : directory + found.front();
}

bool DosIsDirectory(const std::string& name) {
  struct stat st {};
  return !name.empty() && stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DosFileExists(const std::string& name) {
  struct stat st {};
  return !name.empty() && InsideStatus(DosResolve(name), st) == 0;
}

bool DosFileOpens(const std::string& name) {
  if (name.empty()) return false;
  std::int64_t size = 0;
  const int fd = OpenRegular(DosResolve(name), size, nullptr);
  if (fd >= 0) ::close(fd);
  return fd >= 0;
}

namespace {

// Opens the reader; with_reason false leaves reader.error empty on a
// failure.
bool OpenReader(DosReader& reader, const std::string& name, std::size_t buffer_size, bool with_reason) {
  DosClose(reader);
  reader.size = 0;
  reader.read = 0;
  reader.error.clear();
  if (name.empty()) {
    if (with_reason) reader.error = SystemReason(ENOENT);
    return false;
  }
  reader.fd = OpenRegular(DosResolve(name), reader.size, with_reason ? &reader.error : nullptr);
  if (reader.fd < 0) return false;
  // A file shorter than the asked-for buffer gets a buffer of its own size
  // (a page at least, for a file that grows or tells no size): the room is
  // zeroed, so a large buffer for a short file would be memory touched for
  // nothing.
  const auto fits = static_cast<std::size_t>(std::max<std::int64_t>(reader.size, kSmallestBuffer));
  reader.buffer.resize(std::max<std::size_t>(std::min(buffer_size, fits), 1));
  reader.filled = reader.pos = 0;
  return true;
}

}  // namespace

bool DosOpenRead(DosReader& reader, const std::string& name, std::size_t buffer_size) {
  return OpenReader(reader, name, buffer_size, true);
}

bool DosTryOpenRead(DosReader& reader, const std::string& name, std::size_t buffer_size) {
  return OpenReader(reader, name, buffer_size, false);
}

namespace {

// Reads the next bufferful once the last is used up; false at the end of
// the file or on an error.
bool Refill(DosReader& reader) {
  if (reader.pos < reader.filled) return true;
  if (reader.fd < 0) {
    reader.error = SystemReason(EBADF);
    return false;
  }
  const ssize_t n = ReadSome(reader.fd, &reader.buffer[0], reader.buffer.size());
  if (n < 0) reader.error = SystemReason(errno);
  if (n <= 0) return false;  // the bytes read before stay where they were
  reader.buffer_at = reader.read;
  reader.filled = static_cast<std::size_t>(n);
  reader.pos = 0;
  reader.changed = false;
  return true;
}

}  // namespace

int DosReadByte(DosReader& reader) {
  if (!Refill(reader)) return -1;
  ++reader.read;
  return static_cast<unsigned char>(reader.buffer[reader.pos++]);
}

std::size_t DosPeek(DosReader& reader, const char** data) {
  if (!Refill(reader)) return 0;
  *data = reader.buffer.data() + reader.pos;
  return reader.filled - reader.pos;
}

char* DosChangePeeked(DosReader& reader) {
  reader.changed = true;
  return &reader.buffer[reader.pos];
}

void DosSkip(DosReader& reader, std::size_t count) {
  count = std::min(count, reader.filled - reader.pos);
  reader.pos += count;
  reader.read += static_cast<std::int64_t>(count);
}

bool DosSeek(DosReader& reader, std::int64_t offset) {
  if (offset < 0 || offset > reader.size) {
    reader.error = SystemReason(EINVAL);
    return false;
  }
  reader.read = offset;
  const bool held = reader.filled > 0 && !reader.changed && offset >= reader.buffer_at &&
                    offset < reader.buffer_at + static_cast<std::int64_t>(reader.filled);
  if (reader.fd >= 0 && held) {
    reader.pos = static_cast<std::size_t>(offset - reader.buffer_at);
    return true;
  }
  reader.filled = reader.pos = 0;
  if (reader.fd >= 0 && ::lseek(reader.fd, offset, SEEK_SET) == offset) return true;
  reader.error = SystemReason(reader.fd < 0 ? EBADF : errno);
  return false;
}

bool DosRewind(DosReader& reader) { return DosSeek(reader, 0); }

void DosClose(DosReader& reader) {
  if (reader.fd >= 0) ::close(reader.fd);
  reader.fd = -1;
  reader.buffer.clear();
  reader.filled = reader.pos = 0;
  reader.buffer_at = 0;
}

bool DosReadHead(const std::string& name, std::size_t count, std::string& out, std::string& error) {
  out.clear();
  error.clear();
  DosReader reader;
  if (!DosOpenRead(reader, name, 1)) {
    error = reader.error;
    return false;
  }
  out.resize(count);
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ReadSome(reader.fd, &out[got], count - got);
    if (n < 0) error = SystemReason(errno);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  DosClose(reader);
  return error.empty();
}
