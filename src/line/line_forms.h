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
// UTF-8 terminal (OYEZ_CHARSET; "auto" leaves it to the door, which asks
// the caller's terminal). Every failure comes back as one short
// reason, for the one line on standard error that names the value.
#pragma once

#include <string>
#include <vector>

#include "line/line.h"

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

// The character set of a line whose OYEZ_CHARSET is not set: "auto" where
// the door speaks telnet to the caller itself (it holds the caller's own
// connection, and nothing stands between it and the caller's terminal),
// "cp437" where a BBS stands between them and converts for its callers.
std::string LineDefaultCharset(bool telnet);

// From the settings: telnet "" follows the line (on for TCP), "0" is off,
// "1" on; charset "" is LineDefaultCharset's for that telnet, "cp437" sends
// CP437 as it is, "utf-8" (or "utf8", in any case) sends UTF-8, "auto" lets
// the door choose. A value that is
// none of these sends CP437 and adds a warning, one line's text naming it.
LineCoding LineChooseCoding(const std::string& telnet, const std::string& charset, bool tcp,
                            std::vector<std::string>& warnings);

// Attaches the opened line to line, with the codecs that coding asks for.
void AttachOpened(Line& line, const OpenedLine& opened, LineCoding coding);
