/*
 * Asks the kernel and the processor for facts about the host; only the AVX2 answer is kept between
 * calls.
 */
#include "os/process_info.h"

#include <sys/utsname.h>
#include <unistd.h>

#include "os/plain_text.h"

long HostProcessId() { return getpid(); }

// The release starts "major.minor"; what follows (patch, build tags) is
// not looked at.
void HostSystemVersion(std::string& name, int& major, int& minor) {
  name.clear();
  major = minor = 0;
  struct utsname host {};
  if (uname(&host) != 0) return;
  name = host.sysname;
  const char* rest = nullptr;
  major = static_cast<int>(LeadingDecimal(host.release, &rest));
  // For a release "6.1.0" rest stands at the first dot, so this reads 1; without a dot minor stays
  // 0.
  if (*rest == '.') minor = static_cast<int>(LeadingDecimal(rest + 1, &rest));
}

bool ProcessorHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}
