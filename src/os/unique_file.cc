/*
 * Builds hidden sibling names for a path and creates files under them, drawing a new tag whenever
 * a name is taken.
 */
#include "os/unique_file.h"

#include <cerrno>
#include <cstdint>

#include "os/inside_path.h"
#include "os/plain_text.h"
#include "os/process_info.h"

namespace {

constexpr int kAttempts = 100;

}  // namespace

std::string TempTag() {
  return ZeroPaddedHex(static_cast<std::uint32_t>(HostProcessId()), 0) + "-" + ZeroPaddedHex(RandomWord(), 8);
}

std::string TempName(const std::string& path, const std::string& mark, const std::string& tag) {
  // For "a/b" with mark ".new-" the directory is "a/", giving "a/.b.new-" plus the tag.
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  return directory + "." + path.substr(directory.size()) + mark + tag;
}

bool IsTempName(const std::string& name, const std::string& final, const std::string& mark) {
  const std::string prefix = "." + final + mark;
  // The strict size test refuses a bare prefix without a tag; the tag's form is not checked.
  return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
         name.find('/') == std::string::npos;
}

int OpenUniqueFile(const std::string& path, const std::string& mark, std::string& name, mode_t mode, int base) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    name = TempName(path, mark, TempTag());
    const int fd = InsideOpenFile(name, O_RDWR | O_CREAT | O_EXCL, mode, base);
    // Only EEXIST earns another tag; other errors return at once, errno intact.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}
