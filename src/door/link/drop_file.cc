#include "door/link/drop_file.h"

#include <cstdint>

#include "door/link/door_info.h"
#include "platform/dos_files.h"
#include "platform/host.h"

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
    throw HostFileFailure(in.name, in.reader.error);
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

std::string DropFileName() {
  if (!DoorInfo.NodeDropFile) return "DORINFO1.DEF";
  return "DORINFO" + NumberText(DoorInfo.NodeNumber) + ".DEF";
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

void ReadFields(DropLines& in) {
  DoorInfo.BbsName = NameCase(ReadLine<35>(in)).str();
  StoreFullName(DoorInfo.SysopName, in);
  DoorInfo.ComPort = PortNumber(ReadWholeLine(in));
  DoorInfo.BaudRate = SpeedNumber(ReadWholeLine(in));
  ReadLine<1>(in);
  StoreFullName(DoorInfo.UserName, in);
  DoorInfo.SecondName = DoorInfo.UserName.str();
  DoorInfo.Location = NameCase(ReadLine<30>(in)).str();
  DoorInfo.GraphicsMode = static_cast<std::uint8_t>(TextNumber(ReadWholeLine(in)));
  DoorInfo.SecurityLevel = TextNumber(ReadWholeLine(in));
  DoorInfo.SecondsLeft = MinutesToSeconds(TextNumber(ReadWholeLine(in)));
}

bool IsSeparator(unsigned char c) {
  return (c >= 32 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) ||
         (c >= 123 && c <= 125);
}

// The value of c as a digit of base 10 or 16, or -1.
int DigitValue(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

void ReadDropFile(const std::string& directory) {
  DropLines in;
  in.name = directory + DropFileName();
  if (!DosOpenRead(in.reader, in.name)) {
    DoorInfo.DoorResult = kResultFileNotFound;
    return;
  }
  ReadFields(in);
  DosClose(in.reader);
}

std::string WithoutControlBytes(const std::string& text) {
  std::string out;
  for (char c : text)
    if (!IsControlByte(c)) out += c;
  return out;
}

Text NumberText(std::int32_t n) { return Text(std::to_string(n)); }

Text NumberText2(std::int32_t n) {
  Text text = NumberText(n);
  return text.size() == 1 ? Text("0" + text) : text;
}

// Blanks in front, an optional sign, then decimal digits or "$" and
// hexadecimal digits, and nothing else; a value outside 32 bits is no number.
std::int32_t TextNumber(const std::string& text) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return 0;
  const bool negative = text[i] == '-';
  if (text[i] == '-' || text[i] == '+') ++i;
  const int base = i < text.size() && text[i] == '$' ? 16 : 10;
  if (base == 16) ++i;
  if (i == text.size()) return 0;
  const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT32_MIN) : INT32_MAX;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(text[i], base);
    if (digit < 0) return 0;
    value = value * base + digit;
    if (value > limit) return 0;
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

Text LowerText(const std::string& text) {
  std::string out = CutText(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return Text(std::move(out));
}

// Each letter that follows a separator, or starts the text, becomes a
// capital; every other letter is small.
Text NameCase(const std::string& text) {
  std::string out = LowerText(text);
  bool capital = true;
  for (char& c : out) {
    if (capital && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    capital = IsSeparator(static_cast<unsigned char>(c));
  }
  return Text(std::move(out));
}
