#include "platform/directory_names.h"

#include "platform/inside_path.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// Where the fields of one entry that getdents64 returns begin: its length
// as two bytes, then its type and its name, ended by a zero byte.
constexpr std::size_t kEntryLength = 16;
constexpr std::size_t kEntryName = 19;

void TakeNames(const char* entries, std::size_t size, std::vector<std::string>& names) {
  for (std::size_t at = 0; at + kEntryName < size;) {
    std::uint16_t length = 0;
    std::memcpy(&length, entries + at + kEntryLength, sizeof length);
    if (length == 0) return;
    const char* name = entries + at + kEntryName;
    if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) names.emplace_back(name);
    at += length;
  }
}

}  // namespace

// Read with the system call itself: the C library's directory streams
// check the directory with an fstat whose empty name lies in the library's
// read-only data, and their code sits in a stretch of the library that the
// rest of a call leaves alone; each would be 64 kB mapped in for a listing.
bool ListDirectoryAt(int fd, std::vector<std::string>& names) {
  lseek(fd, 0, SEEK_SET);
  alignas(8) char entries[32 * 1024];  // a history of thousands of sets in a few reads
  for (;;) {
    const long n = syscall(SYS_getdents64, fd, entries, sizeof entries);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0;
    TakeNames(entries, static_cast<std::size_t>(n), names);
  }
}

bool ListDirectory(const std::string& directory, std::vector<std::string>& names) {
  return InsideList(directory, names);
}
