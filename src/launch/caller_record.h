// The caller and the BBS as any drop file describes them: what the launcher
// reads from the BBS's file and writes into the door's node files.
#pragma once

#include <cstdint>
#include <string>

enum class DropKind { kDoor32, kDoorSys, kChainTxt, kDorinfo };

// Where the caller is: on the local console (no line), on an inherited
// descriptor (a socket or a serial port), on standard input and output, or
// on the line the sysop named for the door (--line, OYEZ_LINE), whatever
// the file says.
enum class CallerLine { kLocal, kSocket, kSerial, kStdio, kNamed };

struct CallerRecord {
  DropKind kind = DropKind::kDoor32;
  CallerLine line = CallerLine::kStdio;
  int handle = -1;          // kSocket, kSerial
  int handle_line = 0;      // the drop-file line that gave it
  std::int32_t speed = 0;   // 0 only for a local call
  std::string software;     // the BBS software's id as the file gives it (DOOR32.SYS)
  std::string bbs_name;
  std::string sysop_name;
  std::string first_name;   // the caller's real name, split as the BBS would
  std::string last_name;
  std::string alias;        // the caller's handle on the BBS
  std::string location;
  int graphics = 1;         // 0 plain, 1 ANSI, 2 AVATAR
  std::int32_t security = 0;
  std::int32_t minutes = 60;
  int node = 1;
};

// A drop file that cannot be used: the line (0 for the whole file) and why.
struct DropError {
  int line = 0;
  std::string what;
};
