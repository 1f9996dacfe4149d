// oyez-sysop: the sysop's tool for the wall, run in the door's directory.
#include <cstdio>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "host/host.h"
#include "line/line.h"
#include "os/plain_text.h"
#include "sysop/sysop_actions.h"
#include "sysop/sysop_options.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  SysopOptions options;
  std::string error;
  if (!ParseSysopOptions(args, options, error)) {
    std::fprintf(stderr, "oyez-sysop: %s\n", ShownText(error).c_str());
    return 1;
  }
  // A file failure inside the message store or the log ends the run as it
  // ends the door's (the file and the reason named on standard error); the
  // tool's status for every failure is 1. The tool has no caller: its line
  // and keyboard stay unattached.
  Line line;
  Keyboard keyboard;
  Host host(line, keyboard);
  try {
    return SysopRun(options);
  } catch (const CallEnded& end) {
    host.Finish(line, end);
    return end.exit_code == 0 ? 0 : 1;
  }
}
