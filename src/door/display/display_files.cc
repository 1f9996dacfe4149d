#include "door/display/display_files.h"

#include "door/display/ansi_renderer.h"
#include "door/display/display_lines.h"
#include "door/display/output_core.h"
#include "door/info/door.h"
#include "platform/line.h"
#include "util/bounded_text.h"
#include "util/line_end_search.h"

namespace {

// Drawn in well under a millisecond.
constexpr std::int64_t kShortFile = 64 * 1024;

// A file being shown: how each line is shown, and the lines shown so far.
struct FileShow {
  DisplayReader in;
  bool writers = false;  // each line through the filter and the writers
  // What a pass of its own (see ShowDirectly) does with each line.
  bool send = false, draw = false, count = false;
  std::int64_t lines = 0;
  std::int64_t limit = -1;  // the drawing pass draws as many lines as were sent
};

bool MayTakeMore(const FileShow& r, std::int64_t taken) {
  return r.limit < 0 || r.lines + taken < r.limit;
}

// Every line that starts and ends inside the read buffer, taken from the
// buffer itself. A line with its line end as CR LF is the file's own bytes
// unless the pair was LF CR, so the caller is sent the file in runs
// between those. False when the next line is not one of these (it crosses
// the buffer's edge, fills up, or is the file's last, with no line end).
bool TakeLinesInPlace(FileShow& r) {
  const char* data = nullptr;
  const std::size_t n = Buffered(r.in, &data);
  CrLfScanner scan(data, n);
  std::size_t at = 0, run = 0;
  std::int64_t lines = 0;
  while (MayTakeMore(r, lines)) {
    const std::size_t size = EndedLineLength(scan, data, at, n, r.in.mode);
    if (size == 0) break;
    if (r.draw) DrawLocally(r.in.mode, data + at, size - 2, 1);
    if (r.send && data[at + size - 1] == '\r') {  // LF CR
      SendToCaller(data + run, at + size - 2 - run);
      SendToCaller("\r\n", 2);
      run = at + size;
    }
    at += size;
    ++lines;
  }
  if (r.send) SendToCaller(data + run, at - run);
  if (r.count) CountLineEnds(lines);
  DosSkip(r.in.file, at);
  r.lines += lines;
  return lines > 0;
}

void ShowLine(FileShow& r) {
  const int line_ends = r.in.ended ? 1 : 0;
  ++r.lines;
  if (!r.writers) {
    if (r.count) CountLineEnds(line_ends);
    if (r.send) SendToCaller(r.in.line.data(), r.in.line.size());
    if (r.send && r.in.ended) SendToCaller("\r\n", 2);
    if (r.draw) DrawLocally(r.in.mode, r.in.line.data(), r.in.line.size(), line_ends);
    return;
  }
  const std::string shown = DoorInfo.Switches.LineFilter ? DoorInfo.Switches.LineFilter(r.in.line) : r.in.line;
  switch (r.in.mode) {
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
  if (DoorInfo.Switches.LineFilter != nullptr && DoorInfo.Switches.LineFilter != KeepLine) return false;
  if (mode > kModeAvatar) return false;
  return mode == kModePlain || mode == DoorInfo.Caller.GraphicsMode;
}

// Shows lines until the file is done; a caller who has gone (the link is
// down) gets no more than the line being shown.
void ShowLines(FileShow& r) {
  while (MoreLines(r.in) && MayTakeMore(r, 0)) {
    if (!r.writers && r.in.carried.empty() && DoorInfo.Call.LinkUp && TakeLinesInPlace(r)) continue;
    ReadLine(r.in);
    ShowLine(r);
    if (!DoorInfo.Call.LinkUp) break;
  }
}

void Rewind(FileShow& r) {
  RewindDisplayFile(r.in);
  r.lines = 0;
}

// Whether the file holds an LF CR anywhere (a line end the caller gets
// turned round); read through and rewound.
bool FileHoldsLfCr(FileShow& r) {
  char last = 0;
  const char* data = nullptr;
  for (std::size_t n; (n = Buffered(r.in, &data)) > 0; DosSkip(r.in.file, n)) {
    if ((last == '\n' && data[0] == '\r') || HoldsLfCr(data, n)) {
      Rewind(r);
      return true;
    }
    last = data[n - 1];
  }
  Rewind(r);
  return false;
}

void SendAsItIs(FileShow& r) {
  const char* data = nullptr;
  for (std::size_t n; (n = Buffered(r.in, &data)) > 0; DosSkip(r.in.file, n)) SendToCaller(data, n);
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
void ShowDirectly(FileShow& r) {
  const bool as_it_is = DoorInfo.Call.LinkUp && (!CallerOnline() || !FileHoldsLfCr(r));
  if (as_it_is) {
    if (CallerOnline()) SendAsItIs(r);
  } else {
    r.send = r.count = true;
    ShowLines(r);
    r.limit = r.lines;
  }
  // A long file's tail goes out before the drawing starts; a short one
  // waits in the line's buffer for the rest of its screen (the prompt
  // after a menu), so that the screen still leaves in one write.
  if (CallerOnline() && r.in.file.size > kShortFile) LineSendPending();
  r.send = false;
  r.draw = DoorInfo.Switches.LocalOutput;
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
  const std::uint8_t mode = DoorInfo.Caller.GraphicsMode;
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

void ShowFile(const std::string& name) { ShowFileAs(name, DoorInfo.Caller.GraphicsMode); }

void ShowFileAs(const std::string& name, std::uint8_t mode) {
  DoorGate();
  if (DoorInfo.DoorResult != kResultDone) return;
  FileShow r;
  if (!OpenDisplayFile(r.in, name, mode)) {
    DoorInfo.DoorResult = kResultFileNotFound;
    return;
  }
  r.writers = !NothingChangesLines(mode);
  if (r.writers) ShowLines(r);
  else ShowDirectly(r);
  DosClose(r.in.file);
}
