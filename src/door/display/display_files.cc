#include "door/display/display_files.h"

#include <algorithm>
#include <cstring>

#include "door/display/ansi_renderer.h"
#include "door/display/output_core.h"
#include "door/link/door_info.h"
#include "platform/dos_files.h"
#include "platform/host.h"
#include "util/bounded_text.h"

namespace {

constexpr std::size_t kReadBuffer = 5000;
// A line that fills up without a line end is looked at from this byte on
// (0-based: bytes 200..255 of the line) for a code that must not be cut.
constexpr std::size_t kSplitFrom = 199;

// One file being shown: the reader, and the tail of a split line that
// begins the next one.
struct DisplayReader {
  DosReader file;
  std::string name;
  std::uint8_t mode;
  Text carried;
};

struct FileLine {
  Text bytes;
  bool ended = false;
};

bool EndsWithLineEnd(const std::string& line) {
  const std::size_t n = line.size();
  if (n < 2) return false;
  const char a = line[n - 2], b = line[n - 1];
  return (a == '\r' && b == '\n') || (a == '\n' && b == '\r');
}

// In AVATAR text a 22 four bytes from the end opens a code whose argument
// bytes (a row and a column, say) may well be 13 and 10.
bool InsideAvatarCode(const std::string& line) {
  return line.size() >= 4 && line[line.size() - 4] == '\x16';
}

bool MoreToRead(const DisplayReader& r) { return r.file.read < r.file.size; }

// The bytes of the file buffered and not yet taken, at most what is left of
// the size it had when opened: none at its end. A file that shrinks while
// it is shown simply ends; a read that fails ends the run.
std::size_t Buffered(DisplayReader& r, const char** data) {
  if (!MoreToRead(r)) return 0;
  const std::size_t n = DosPeek(r.file, data);
  if (n > 0) return std::min<std::size_t>(n, static_cast<std::size_t>(r.file.size - r.file.read));
  if (!r.file.error.empty()) {
    const std::string reason = r.file.error;
    DosClose(r.file);
    HostFileFailure(r.name, reason);
  }
  r.file.size = r.file.read;
  return 0;
}

// Where the first CR or LF of data[from, n) stands; n when there is none.
std::size_t NextLineEndByte(const char* data, std::size_t from, std::size_t n) {
  const void* cr = std::memchr(data + from, '\r', n - from);
  const void* lf = std::memchr(data + from, '\n', n - from);
  const char* first = data + n;
  if (cr != nullptr) first = static_cast<const char*>(cr);
  if (lf != nullptr && static_cast<const char*>(lf) < first) first = static_cast<const char*>(lf);
  return static_cast<std::size_t>(first - data);
}

// A line: up to a line end (not kept) or 255 bytes. Only a CR or LF byte can
// complete a line end, so the bytes between them are taken in one piece.
FileLine ReadLine(DisplayReader& r) {
  FileLine line;
  std::string bytes = r.carried;
  r.carried.clear();
  while (!line.ended && bytes.size() < kMaxText) {
    const char* data = nullptr;
    const std::size_t n = std::min(Buffered(r, &data), kMaxText - bytes.size());
    if (n == 0) break;
    std::size_t taken = 0;
    while (taken < n && !line.ended) {
      std::size_t end = NextLineEndByte(data, taken, n);
      if (end < n) ++end;  // the CR or LF itself
      bytes.append(data + taken, end - taken);
      taken = end;
      line.ended = EndsWithLineEnd(bytes) && !(r.mode == kModeAvatar && InsideAvatarCode(bytes));
    }
    DosSkip(r.file, taken);
  }
  if (line.ended) bytes.resize(bytes.size() - 2);
  line.bytes = std::move(bytes);
  return line;
}

bool CodeStartsAt(const std::string& s, std::size_t i, std::uint8_t mode) {
  const unsigned char a = s[i], b = s[i + 1];
  if (mode == kModeAnsi) return a == 27 && b == '[';
  return a == 22 && b >= 1 && b <= 8;
}

// A full line of ANSI or AVATAR text is cut before the first code that
// starts in its last 56 bytes, and that code begins the next line; with no
// code there the line is shown whole.
void SplitFullLine(DisplayReader& r, FileLine& line) {
  if (line.bytes.size() != kMaxText) return;
  if (r.mode != kModeAnsi && r.mode != kModeAvatar) return;
  const std::string full = line.bytes;
  for (std::size_t i = kSplitFrom; i + 1 < full.size(); ++i) {
    if (!CodeStartsAt(full, i, r.mode)) continue;
    r.carried = std::string(full.begin() + i, full.end());
    line.bytes = std::string(full.begin(), full.begin() + i);
    return;
  }
}

void ShowLine(std::uint8_t mode, const FileLine& line) {
  const std::string shown = DoorInfo.LineFilter ? DoorInfo.LineFilter(line.bytes) : line.bytes.str();
  const int line_ends = line.ended ? 1 : 0;
  switch (mode) {
    case kModePlain: DoorWriteLn(shown, line_ends); break;
    case kModeAnsi: AnsiWriteLn(shown, line_ends); break;
    case kModeAvatar: AvatarWriteLn(shown, line_ends); break;
    default: break;
  }
}

// Shows lines until the file is done; a caller who has gone (the link is
// down) gets no more than the line being shown.
void ShowLines(DisplayReader& r) {
  while (MoreToRead(r) || !r.carried.empty()) {
    FileLine line = ReadLine(r);
    SplitFullLine(r, line);
    ShowLine(r.mode, line);
    if (!DoorInfo.LinkUp) break;
  }
}

// The name without its extension: everything from the first dot of the
// file's own name on goes.
Text BaseName(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t from = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = name.find('.', from);
  if (dot == std::string::npos) return name;
  return std::string(name.begin(), name.begin() + dot);
}

bool NotFound() { return DoorInfo.DoorResult == kResultFileNotFound; }

}  // namespace

void ShowDisplayFile(const std::string& base_name) {
  const Text base = BaseName(base_name);
  const std::uint8_t mode = DoorInfo.GraphicsMode;
  switch (mode) {
    case kModeAnsi: ShowFileAs(base + ".ANS", kModeAnsi); break;
    case kModeAvatar: ShowFileAs(base + ".AVT", kModeAvatar); break;
    case kModePlain: break;
    default: return;
  }
  // The plainer forms are always shown as plain text.
  if (mode == kModePlain || NotFound()) ShowFileAs(base + ".ASC", kModePlain);
  if (NotFound()) ShowFileAs(base + ".MSG", kModePlain);
}

void ShowFile(const std::string& name) { ShowFileAs(name, DoorInfo.GraphicsMode); }

void ShowFileAs(const std::string& name, std::uint8_t mode) {
  DoorGate();
  if (DoorInfo.DoorResult != kResultDone) return;
  DisplayReader r;
  r.name = CutText(name);
  r.mode = mode;
  if (!DosOpenRead(r.file, r.name, kReadBuffer)) {
    DoorInfo.DoorResult = kResultFileNotFound;
    return;
  }
  ShowLines(r);
  DosClose(r.file);
}
