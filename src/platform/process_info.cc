#include "platform/process_info.h"

#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "platform/plain_text.h"

// The system calls themselves: the C library's uname and getpid sit in a
// stretch of its code that nothing else the door does touches, and the
// kernel would map 64 kB of it in for the one instruction.
long HostProcessId() { return syscall(SYS_getpid); }

// The release starts "major.minor"; what follows (patch, build tags) is
// not looked at.
void HostSystemVersion(std::string& name, int& major, int& minor) {
  name.clear();
  major = minor = 0;
  struct utsname host {};
  if (syscall(SYS_uname, &host) != 0) return;
  name = host.sysname;
  const char* rest = nullptr;
  major = static_cast<int>(LeadingDecimal(host.release, &rest));
  if (*rest == '.') minor = static_cast<int>(LeadingDecimal(rest + 1, &rest));
}
