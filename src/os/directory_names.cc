/*
 * Reads a directory's entries through a duplicated descriptor; the variant by path goes through
 * InsideList, which comes back to the variant by descriptor.
 */
#include "os/directory_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os/inside_path.h"

bool ListDirectoryAt(int fd, std::vector<std::string>& names) {
  // The stream takes a descriptor of its own, so that fd stays open.
  const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  DIR* dir = own >= 0 ? fdopendir(own) : nullptr;
  if (!dir) {
    if (own >= 0) close(own);
    return false;
  }
  // The duplicate shares its read position with fd, so an earlier listing could have left it at
  // the end.
  rewinddir(dir);
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.emplace_back(entry->d_name);
    errno = 0;
  }
  // readdir returns null at the end and on failure alike; only errno, zeroed before each call,
  // tells them apart.
  const int error = errno;
  closedir(dir);
  errno = error;
  return error == 0;
}

bool ListDirectory(const std::string& directory, std::vector<std::string>& names) {
  return InsideList(directory, names);
}
