// The forms of the caller's line a BBS can hand the door (OYEZ_LINE):
//
//   "" or stdio      standard input and output
//   fd:N             descriptor N, inherited from the BBS, both ways
//   tcp:HOST:PORT    a TCP connection the door opens to the BBS
//   listen:PORT      one TCP connection taken on 127.0.0.1:PORT
//   /dev/...         a serial device, opened without becoming the door's
//                    controlling terminal
//
// and how bytes are coded on it: telnet underneath the door on a TCP line
// (OYEZ_TELNET overrides the choice), UTF-8 on the way out for a caller's
// UTF-8 terminal (OYEZ_CHARSET). Every failure comes back as one short
// reason, for the one line on standard error that names the value.
#pragma once

#include <string>
#include <vector>

#include "platform/line.h"

enum class LineForm { kStdio, kDescriptor, kConnect, kListen, kDevice };

struct LineSetting {
  LineForm form = LineForm::kStdio;
  int fd = -1;       // kDescriptor
  std::string host;  // kConnect: a name or an address; IPv6 may be in brackets
  int port = 0;      // kConnect, kListen
  std::string path;  // kDevice
};

// False, with the reason, when value names no line.
bool LineParse(const std::string& value, LineSetting& setting, std::string& reason);

struct OpenedLine {
  int in_fd = -1;
  int out_fd = -1;
  LineKind kind = LineKind::kNone;
  bool owned = false;  // closed when the line is let go
  bool tcp = false;    // a TCP connection (not a local socket pair)
};

// A connection to the BBS that is not made within this time has failed.
inline constexpr int kLineConnectTimeoutMs = 10 * 1000;

// Opens the line. tcp: waits at most kLineConnectTimeoutMs; listen: waits
// for its one caller, until SIGTERM, SIGINT or SIGHUP gives up the wait.
// False, with the reason, when the line cannot be had; nothing stays open.
bool LineOpen(const LineSetting& setting, OpenedLine& line, std::string& reason);

struct LineCoding {
  bool telnet = false;
  bool utf8 = false;
};

// From the settings: telnet "" follows the line (on for TCP), "0" is off,
// "1" on; charset "" or "cp437" sends CP437 as it is, "utf-8" (or "utf8",
// in any case) sends UTF-8. A value that is none of these keeps the default
// and adds a warning, one line's text naming it.
LineCoding LineChooseCoding(const std::string& telnet, const std::string& charset, bool tcp,
                            std::vector<std::string>& warnings);

// Attaches the opened line with the codecs that coding asks for.
void LineAttachOpened(const OpenedLine& line, LineCoding coding);
