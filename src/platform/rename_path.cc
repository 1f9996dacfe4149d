#include "platform/rename_path.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>

int RenamePath(const std::string& from, const std::string& to) {
#ifdef SYS_renameat
  // The system call itself: the C library's rename sits alone in a stretch
  // of its code that nothing else a call does touches, and the kernel maps
  // that code in (64 kB of it) for the one call a save makes.
  return static_cast<int>(syscall(SYS_renameat, static_cast<long>(AT_FDCWD), from.c_str(), static_cast<long>(AT_FDCWD), to.c_str()));
#else
  return std::rename(from.c_str(), to.c_str());
#endif
}
