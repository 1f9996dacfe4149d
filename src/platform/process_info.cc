#include "platform/process_info.h"

#include <sys/utsname.h>

#include <cstdlib>

// The release starts "major.minor"; what follows (patch, build tags) is
// not looked at.
void HostSystemVersion(std::string& name, int& major, int& minor) {
  name.clear();
  major = minor = 0;
  struct utsname host {};
  if (uname(&host) != 0) return;
  name = host.sysname;
  char* rest = nullptr;
  major = static_cast<int>(std::strtol(host.release, &rest, 10));
  if (rest && *rest == '.') minor = static_cast<int>(std::strtol(rest + 1, nullptr, 10));
}
