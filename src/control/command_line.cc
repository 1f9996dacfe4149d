/*
 * Matches one argument, exactly and with case counted, against the information options and prints
 * the answer; it does not end the run itself, so the caller must act on the result.
 */
#include "control/command_line.h"

#include <cstdio>

#include "util/credits.h"

namespace {

const char* const kUsage =
    "Usage: oyez [NODE-DIRECTORY/]\n"
    "The OYEZ bulletin door, started by a BBS in the door's own directory.\n"
    "NODE-DIRECTORY/ holds DORINFO1.DEF and EXITINFO.BBS for this call; it is\n"
    "used as given, so it needs its trailing slash (without it, the current\n"
    "directory). RA must be set (any value). OYEZ_LINE, OYEZ_TELNET,\n"
    "OYEZ_CHARSET, OYEZ_SCREEN and OYEZ_HISTORY are described in the README.\n"
    "A BBS that writes DOOR32.SYS, DOOR.SYS or CHAIN.TXT starts oyez-launch.\n";

}  // namespace

bool AnswerInfoOption(const std::string& argument) {
  if (argument == "--help" || argument == "-h") {
    // fputs adds no line end, so the text carries its own last one.
    std::fputs(kUsage, stdout);
    return true;
  }
  if (argument == "--version") {
    std::printf("oyez %s\n", kProductVersion);
    return true;
  }
  return false;
}
