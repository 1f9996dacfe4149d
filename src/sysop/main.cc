// oyez-sysop: the sysop's tool for the wall, run in the door's directory.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host.h"
#include "sysop/sysop_actions.h"
#include "sysop/sysop_options.h"

namespace {

// A file failure inside the message store has named the file on standard
// error already; the tool's status for every failure is 1.
void ExitAsTool(int code) { std::exit(code == 0 ? 0 : 1); }

}  // namespace

int main(int argc, char** argv) {
  HostSetExitHandler(ExitAsTool);
  std::vector<std::string> args(argv + 1, argv + argc);
  SysopOptions options;
  std::string error;
  if (!ParseSysopOptions(args, options, error)) {
    std::fprintf(stderr, "oyez-sysop: %s\n", error.c_str());
    return 1;
  }
  return SysopRun(options);
}
