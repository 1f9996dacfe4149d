#include "platform/process_info.h"

#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "platform/plain_text.h"

// The release starts "major.minor"; what follows (patch, build tags) is
// not looked at.
void HostSystemVersion(std::string& name, int& major, int& minor) {
  name.clear();
  major = minor = 0;
  struct utsname host {};
  // The system call itself: the C library's uname sits in a stretch of its
  // code that the rest of a call leaves alone, 64 kB mapped in for one call.
  if (syscall(SYS_uname, &host) != 0) return;
  name = host.sysname;
  const char* rest = nullptr;
  major = static_cast<int>(LeadingDecimal(host.release, &rest));
  if (*rest == '.') minor = static_cast<int>(LeadingDecimal(rest + 1, &rest));
}
