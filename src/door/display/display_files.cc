#include "door/display/display_files.h"

#include "door/display/ansi_renderer.h"
#include "door/display/display_lines.h"
#include "door/display/output_core.h"
#include "door/info/door_info.h"
#include "util/bounded_text.h"
#include "util/line_end_search.h"

namespace {

// Drawn in well under a millisecond.
constexpr std::int64_t kShortFile = 64 * 1024;

// A file being shown: the door it is shown on, the renderer that draws it
// on the local console, how each line is shown, and the lines shown so far.
struct FileShow {
  FileShow(DoorInfo& door_in, LocalRenderer& renderer_in) : door(door_in), renderer(renderer_in) {}

  DoorInfo& door;
  LocalRenderer& renderer;
  DisplayReader in;
  bool writers = false;  // each line through the filter and the writers
  // What a pass of its own (see ShowDirectly) does with each line.
  bool send = false, draw = false, count = false;
  std::int64_t lines = 0;
  std::int64_t limit = -1;  // the drawing pass draws as many lines as were sent
  std::uint8_t result = kResultDone;  // what the writers made of the last line
};

void Draw(FileShow& r, const char* text, std::size_t size, int line_ends) {
  DrawLocally(r.renderer, r.door.Switches.LocalBell, r.in.mode, text, size, line_ends);
}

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
    if (r.draw) Draw(r, data + at, size - 2, 1);
    if (r.send && data[at + size - 1] == '\r') {  // LF CR
      SendToCaller(r.door, data + run, at + size - 2 - run);
      SendToCaller(r.door, "\r\n", 2);
      run = at + size;
    }
    at += size;
    ++lines;
  }
  if (r.send) SendToCaller(r.door, data + run, at - run);
  if (r.count) CountLineEnds(r.door, lines);
  DosSkip(r.in.file, at);
  r.lines += lines;
  return lines > 0;
}

void ShowLine(FileShow& r) {
  const int line_ends = r.in.ended ? 1 : 0;
  ++r.lines;
  if (!r.writers) {
    if (r.count) CountLineEnds(r.door, line_ends);
    if (r.send) SendToCaller(r.door, r.in.line.data(), r.in.line.size());
    if (r.send && r.in.ended) SendToCaller(r.door, "\r\n", 2);
    if (r.draw) Draw(r, r.in.line.data(), r.in.line.size(), line_ends);
    return;
  }
  const LineFilterHook filter = r.door.Switches.LineFilter;
  const std::string shown = filter ? filter(r.in.line) : r.in.line;
  switch (r.in.mode) {
    case kModePlain: DoorWriteLn(r.door, shown, line_ends); break;
    case kModeAnsi: r.result = AnsiWriteLn(r.door, shown, line_ends); break;
    case kModeAvatar: r.result = AvatarWriteLn(r.door, shown, line_ends); break;
    default: break;
  }
}

// The door's own filter, and a mode whose writer shows the line as it is:
// plain text, or the caller's own kind of codes. (The writer of codes the
// caller does not take shows nothing; a mode with no writer neither.)
bool NothingChangesLines(const DoorSwitches& switches, const CallerData& caller, std::uint8_t mode) {
  if (switches.LineFilter != nullptr && switches.LineFilter != KeepLine) return false;
  if (mode > kModeAvatar) return false;
  return mode == kModePlain || mode == caller.GraphicsMode;
}

// Shows lines until the file is done; a caller who has gone (the link is
// down) gets no more than the line being shown.
void ShowLines(FileShow& r) {
  while (MoreLines(r.in) && MayTakeMore(r, 0)) {
    if (!r.writers && r.in.carried.empty() && r.door.Call.LinkUp && TakeLinesInPlace(r)) continue;
    ReadLine(r.in);
    ShowLine(r);
    if (!r.door.Call.LinkUp) break;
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
  for (std::size_t n; (n = Buffered(r.in, &data)) > 0; DosSkip(r.in.file, n)) SendToCaller(r.door, data, n);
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
  DoorInfo& door = r.door;
  const bool as_it_is = door.Call.LinkUp && (!CallerOnline(door) || !FileHoldsLfCr(r));
  if (as_it_is) {
    if (CallerOnline(door)) SendAsItIs(r);
  } else {
    r.send = r.count = true;
    ShowLines(r);
    r.limit = r.lines;
  }
  // A long file's tail goes out before the drawing starts; a short one
  // waits in the line's buffer for the rest of its screen (the prompt
  // after a menu), so that the screen still leaves in one write.
  if (CallerOnline(door) && r.in.file.size > kShortFile) door.line.SendPending();
  r.send = false;
  r.draw = door.Switches.LocalOutput;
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

}  // namespace

std::uint8_t ShowDisplayFile(DoorInfo& door, const std::string& base_name) {
  const Text base = BaseName(base_name);
  const std::uint8_t mode = door.Caller.GraphicsMode;
  std::uint8_t result = kResultDone;
  switch (mode) {
    case kModeAnsi: result = ShowFileAs(door, base + ".ANS", kModeAnsi); break;
    case kModeAvatar: result = ShowFileAs(door, base + ".AVT", kModeAvatar); break;
    case kModePlain: break;
    default: return kResultDone;  // no form for it: nothing shown
  }
  // The plainer forms are always shown as plain text.
  if (mode == kModePlain || result == kResultFileNotFound) result = ShowFileAs(door, base + ".ASC", kModePlain);
  if (result == kResultFileNotFound) result = ShowFileAs(door, base + ".MSG", kModePlain);
  return result;
}

std::uint8_t ShowFile(DoorInfo& door, const std::string& name) { return ShowFileAs(door, name, door.Caller.GraphicsMode); }

std::uint8_t ShowFileAs(DoorInfo& door, const std::string& name, std::uint8_t mode) {
  const std::uint8_t gate = DoorGate(door);
  if (gate != kResultDone) return gate;
  LocalRenderer renderer(door.console, door.Output.Screen);
  FileShow r(door, renderer);
  if (!OpenDisplayFile(r.in, name, mode)) {
    return kResultFileNotFound;
  }
  r.writers = !NothingChangesLines(door.Switches, door.Caller, mode);
  if (r.writers) ShowLines(r);
  else ShowDirectly(r);
  DosClose(r.in.file);
  return r.result;
}
