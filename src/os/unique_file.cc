#include "os/unique_file.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdint>

#include "os/inside_path.h"
#include "os/plain_text.h"

namespace {

constexpr int kAttempts = 100;

std::string UniquePart() {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uint32_t bits = RandomWord();
  std::string part;
  for (int i = 0; i < 6; ++i, bits /= 62) part += kLetters[bits % 62];
  return part;
}

}  // namespace

int OpenUniqueFile(const std::string& prefix, std::string& name, int base) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    name = prefix + UniquePart();
    int fd;
    do {
      fd = InsideOpenFile(name, O_RDWR | O_CREAT | O_EXCL, 0600, base);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}
