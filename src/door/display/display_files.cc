#include "door/display/display_files.h"

#include <algorithm>
#include <cstring>

#include "door/display/ansi_renderer.h"
#include "door/display/output_core.h"
#include "door/link/door_info.h"
#include "door/link/door_init.h"
#include "platform/dos_files.h"
#include "platform/host.h"
#include "platform/line.h"
#include "util/bounded_text.h"
#include "util/line_end_search.h"

namespace {

// Large enough that a long file costs few reads; its lines are mostly
// taken in place.
constexpr std::size_t kReadBuffer = 128 * 1024;
// A line that fills up without a line end is looked at from this byte on
// (0-based: bytes 200..255 of the line) for a code that must not be cut.
constexpr std::size_t kSplitFrom = 199;

// One file being shown: the reader, the line being put together (its
// storage kept from line to line), the tail of a split line that begins
// the next one, and the lines shown so far in this pass.
struct DisplayReader {
  DosReader file;
  std::string name;
  std::uint8_t mode;
  bool writers = false;  // each line through the filter and the writers
  // What a pass of its own (see ShowDirectly) does with each line.
  bool send = false, draw = false, count = false;
  std::string line;
  bool ended = false;
  Text carried;
  std::int64_t lines = 0;
  std::int64_t limit = -1;  // the drawing pass draws as many lines as were sent
};

bool IsLineEndPair(char a, char b) { return (a == '\r' && b == '\n') || (a == '\n' && b == '\r'); }

// The first `size` bytes of a line end it with a line-end pair. In AVATAR
// text a 22 four bytes from the end opens a code whose argument bytes (a
// row and a column, say) may well be 13 and 10.
inline bool EndsLine(const char* line, std::size_t size, std::uint8_t mode) {
  if (size < 2 || !IsLineEndPair(line[size - 2], line[size - 1])) return false;
  return !(mode == kModeAvatar && size >= 4 && line[size - 4] == '\x16');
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

// The next line into r.line: up to a line end (not kept) or 255 bytes. Only
// a CR or LF byte can complete a line end, so the bytes between them are
// taken in one piece.
void ReadLine(DisplayReader& r) {
  std::string& bytes = r.line;
  bytes.assign(r.carried.str());
  r.carried.clear();
  r.ended = false;
  while (!r.ended && bytes.size() < kMaxText) {
    const char* data = nullptr;
    const std::size_t n = std::min(Buffered(r, &data), kMaxText - bytes.size());
    if (n == 0) break;
    std::size_t taken = 0;
    while (taken < n && !r.ended) {
      std::size_t end = FindCrOrLf(data, taken, n);
      if (end < n) ++end;  // the CR or LF itself
      bytes.append(data + taken, end - taken);
      taken = end;
      r.ended = EndsLine(bytes.data(), bytes.size(), r.mode);
    }
    DosSkip(r.file, taken);
  }
  if (r.ended) bytes.resize(bytes.size() - 2);
}

bool CodeStartsAt(const std::string& s, std::size_t i, std::uint8_t mode) {
  const unsigned char a = s[i], b = s[i + 1];
  if (mode == kModeAnsi) return a == 27 && b == '[';
  return a == 22 && b >= 1 && b <= 8;
}

// A full line of ANSI or AVATAR text is cut before the first code that
// starts in its last 56 bytes, and that code begins the next line; with no
// code there the line is shown whole.
void SplitFullLine(DisplayReader& r) {
  std::string& line = r.line;
  if (line.size() != kMaxText) return;
  if (r.mode != kModeAnsi && r.mode != kModeAvatar) return;
  for (std::size_t i = kSplitFrom; i + 1 < line.size(); ++i) {
    if (!CodeStartsAt(line, i, r.mode)) continue;
    r.carried = line.substr(i);
    line.resize(i);
    return;
  }
}

bool CallerOnline() { return DoorInfo.RemoteOutput && DoorInfo.BaudRate != 0; }

// The length, line end included, of a line that starts at data[at] and
// ends with a line end inside data[at, n); 0 when it does not.
std::size_t EndedLineLength(CrLfScanner& scan, const char* data, std::size_t at, std::size_t n,
                            std::uint8_t mode) {
  const std::size_t limit = at + std::min(n - at, kMaxText);
  for (std::size_t from = at;;) {
    const std::size_t end = scan.NextFrom(from);
    if (end >= limit) return 0;
    const std::size_t size = end + 1 - at;
    if (EndsLine(data + at, size, mode)) return size;
    from = end + 1;
  }
}

void Send(const char* bytes, std::size_t size) {
  if (CallerOnline()) LineTransmitBytes(DoorInfo.ComPort - 1, bytes, size);
}

void CountLines(std::int64_t line_ends) {
  DoorInfo.LineCount = static_cast<std::int16_t>(DoorInfo.LineCount + line_ends);
}

bool MayTakeMore(const DisplayReader& r, std::int64_t taken) {
  return r.limit < 0 || r.lines + taken < r.limit;
}

// Every line that starts and ends inside the read buffer, taken from the
// buffer itself. A line with its line end as CR LF is the file's own bytes
// unless the pair was LF CR, so the caller is sent the file in runs
// between those. False when the next line is not one of these (it crosses
// the buffer's edge, fills up, or is the file's last, with no line end).
bool TakeLinesInPlace(DisplayReader& r) {
  const char* data = nullptr;
  const std::size_t n = Buffered(r, &data);
  CrLfScanner scan(data, n);
  std::size_t at = 0, run = 0;
  std::int64_t lines = 0;
  while (MayTakeMore(r, lines)) {
    const std::size_t size = EndedLineLength(scan, data, at, n, r.mode);
    if (size == 0) break;
    if (r.draw) DrawLocally(r.mode, data + at, size - 2, 1);
    if (r.send && data[at + size - 1] == '\r') {  // LF CR
      Send(data + run, at + size - 2 - run);
      Send("\r\n", 2);
      run = at + size;
    }
    at += size;
    ++lines;
  }
  if (r.send) Send(data + run, at - run);
  if (r.count) CountLines(lines);
  DosSkip(r.file, at);
  r.lines += lines;
  return lines > 0;
}

void ShowLine(DisplayReader& r) {
  const int line_ends = r.ended ? 1 : 0;
  ++r.lines;
  if (!r.writers) {
    if (r.count) CountLines(line_ends);
    if (r.send) Send(r.line.data(), r.line.size());
    if (r.send && r.ended) Send("\r\n", 2);
    if (r.draw) DrawLocally(r.mode, r.line.data(), r.line.size(), line_ends);
    return;
  }
  const std::string shown = DoorInfo.LineFilter ? DoorInfo.LineFilter(r.line) : r.line;
  switch (r.mode) {
    case kModePlain: DoorWriteLn(shown, line_ends); break;
    case kModeAnsi: AnsiWriteLn(shown, line_ends); break;
    case kModeAvatar: AvatarWriteLn(shown, line_ends); break;
    default: break;
  }
}

// The door's own filter, and a mode whose writer shows the line as it is:
// plain text, or the caller's own kind of codes. (The writer of codes the
// caller does not take shows nothing; a mode with no writer neither.)
bool NothingChangesLines(std::uint8_t mode) {
  if (DoorInfo.LineFilter != nullptr && DoorInfo.LineFilter != KeepLine) return false;
  if (mode > kModeAvatar) return false;
  return mode == kModePlain || mode == DoorInfo.GraphicsMode;
}

// Shows lines until the file is done; a caller who has gone (the link is
// down) gets no more than the line being shown.
void ShowLines(DisplayReader& r) {
  while ((MoreToRead(r) || !r.carried.empty()) && MayTakeMore(r, 0)) {
    if (!r.writers && r.carried.empty() && DoorInfo.LinkUp && TakeLinesInPlace(r)) continue;
    ReadLine(r);
    SplitFullLine(r);
    ShowLine(r);
    if (!DoorInfo.LinkUp) break;
  }
}

void Rewind(DisplayReader& r) {
  if (!DosRewind(r.file)) HostFileFailure(r.name, r.file.error);
  r.carried.clear();
  r.lines = 0;
}

// Whether the file holds an LF CR anywhere (a line end the caller gets
// turned round); read through and rewound.
bool FileHoldsLfCr(DisplayReader& r) {
  char last = 0;
  const char* data = nullptr;
  for (std::size_t n; (n = Buffered(r, &data)) > 0; DosSkip(r.file, n)) {
    if ((last == '\n' && data[0] == '\r') || HoldsLfCr(data, n)) {
      Rewind(r);
      return true;
    }
    last = data[n - 1];
  }
  Rewind(r);
  return false;
}

void SendAsItIs(DisplayReader& r) {
  const char* data = nullptr;
  for (std::size_t n; (n = Buffered(r, &data)) > 0; DosSkip(r.file, n)) Send(data, n);
}

// When nothing can change a line on the way (the door's own filter, the
// caller's own mode), the file is shown in two passes: the caller is sent
// all of it, then the local console draws it. Interpreting a file into the
// console's cells costs many times what sending it does, and nobody sees
// the console before the door next waits, so the caller never waits for
// the sysop's screen. The bytes, cells and counts are those of showing it
// line by line through the writers.
//
// Each line goes out with its line end as CR LF, so a file with no LF CR
// in it is sent as it is, and its lines are counted while drawing. Either
// way the drawing takes as many lines as were sent.
void ShowDirectly(DisplayReader& r) {
  const bool as_it_is = DoorInfo.LinkUp && !FileHoldsLfCr(r);
  if (as_it_is) {
    SendAsItIs(r);
  } else {
    r.send = r.count = true;
    ShowLines(r);
    r.limit = r.lines;
  }
  if (CallerOnline()) LineSendPending();
  r.send = false;
  r.draw = DoorInfo.LocalOutput;
  r.count = as_it_is;
  if (!r.draw && !r.count) return;
  Rewind(r);
  ShowLines(r);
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
  r.writers = !NothingChangesLines(mode);
  if (r.writers) ShowLines(r);
  else ShowDirectly(r);
  DosClose(r.file);
}
