#include "door/link/drop_file.h"

#include <cstdint>

#include "door/info/door_info.h"
#include "os/call_end.h"
#include "os/dos_files.h"
#include "util/text_numbers.h"

namespace {

constexpr int kCtrlZ = 26;

// The drop file read as text, one line at a time. A line ends at CR LF, at
// LF alone or at CR alone, so files written on DOS and on Linux read alike.
// Ctrl-Z ends the text, as in every DOS text file. Bytes from 128 up are
// CP437 characters; the control bytes go (see ReadLine).
struct DropLines {
  std::string name;
  DosReader reader;
  int pushed = -1;     // a byte read ahead, or -1
  bool ended = false;  // no more bytes will be read
};

// The next byte of the text, or -1 at its end. A failing read is not an end
// of file: the run stops with the file's name and the reason.
int NextByte(DropLines& in) {
  if (in.pushed >= 0) {
    const int c = in.pushed;
    in.pushed = -1;
    return c;
  }
  if (in.ended) return -1;
  const int c = DosReadByte(in.reader);
  if (c < 0 && !in.reader.error.empty()) {
    DosClose(in.reader);
    throw FileFailure(in.name, in.reader.error);
  }
  if (c < 0 || c == kCtrlZ) {
    in.ended = true;
    return -1;
  }
  return c;
}

// Reads one line and keeps at most its first N bytes; the rest of the line
// is skipped, however long it is. A line past the end of the text is empty.
// Control bytes are dropped as they are read: text from the BBS reaches the
// screens, the message files and the log, and an escape sequence in a name
// would act on every later reader's terminal.
template <std::size_t N>
BoundedText<N> ReadLine(DropLines& in) {
  BoundedText<N> line;
  for (int c = NextByte(in); c >= 0 && c != '\n'; c = NextByte(in)) {
    if (c == '\r') {
      const int next = NextByte(in);
      if (next != '\n') in.pushed = next;
      break;
    }
    if (!IsControlByte(static_cast<char>(c))) line += static_cast<char>(c);
  }
  return line;
}

Text ReadWholeLine(DropLines& in) { return ReadLine<kMaxText>(in); }

std::string DropFileName(const DoorInfo& door) {
  if (!door.Switches.NodeDropFile) return "DORINFO1.DEF";
  return "DORINFO" + NumberText(door.Caller.NodeNumber) + ".DEF";
}

// First name, then the last name after one blank unless it is empty; the
// field's own bound cuts what does not fit.
void StoreFullName(BoundedText<35>& field, DropLines& in) {
  field = ReadWholeLine(in).str();
  const Text last = ReadWholeLine(in);
  if (!last.empty()) {
    field += " ";
    field += last;
  }
  field = NameCase(field).str();
}

// Only the fourth character counts: COM2 is port 2.
std::int32_t PortNumber(const std::string& line) {
  return line.size() >= 4 ? TextNumber(std::string(1, line[3])) : 0;
}

// The speed is the text before the first blank: "2400 BAUD,N,8,1" is 2400.
std::int32_t SpeedNumber(const std::string& line) {
  return TextNumber(line.substr(0, line.find(' ')));
}

// Minutes to seconds. A negative count is no time left; a count too large
// for the seconds field keeps the largest value that fits instead of
// wrapping to a negative time (the link start cuts it further).
std::int32_t MinutesToSeconds(std::int32_t minutes) {
  if (minutes <= 0) return 0;
  const std::int64_t seconds = static_cast<std::int64_t>(minutes) * 60;
  return seconds > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(seconds);
}

void ReadFields(DoorInfo& door, DropLines& in) {
  door.Caller.BbsName = NameCase(ReadLine<35>(in)).str();
  StoreFullName(door.Caller.SysopName, in);
  door.Call.ComPort = PortNumber(ReadWholeLine(in));
  door.Call.BaudRate = SpeedNumber(ReadWholeLine(in));
  ReadLine<1>(in);
  StoreFullName(door.Caller.UserName, in);
  door.Caller.SecondName = door.Caller.UserName.str();
  door.Caller.Location = NameCase(ReadLine<30>(in)).str();
  door.Caller.GraphicsMode = static_cast<std::uint8_t>(TextNumber(ReadWholeLine(in)));
  door.Caller.SecurityLevel = TextNumber(ReadWholeLine(in));
  door.Clocks.SecondsLeft = MinutesToSeconds(TextNumber(ReadWholeLine(in)));
}

}  // namespace

std::uint8_t ReadDropFile(DoorInfo& door, const std::string& directory) {
  DropLines in;
  in.name = directory + DropFileName(door);
  if (!DosOpenRead(in.reader, in.name)) return kResultFileNotFound;
  ReadFields(door, in);
  DosClose(in.reader);
  return kResultDone;
}
