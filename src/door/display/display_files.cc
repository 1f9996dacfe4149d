#include "door/display/display_files.h"

#include <algorithm>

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
  std::int64_t skip = 0;    // bytes the caller already has, not to be sent again
  std::uint8_t result = kResultDone;  // what the writers made of the last line
};

void Draw(FileShow& r, const char* text, std::size_t size, int line_ends) {
  DrawLocally(r.renderer, r.door.Switches.LocalBell, r.in.mode, text, size, line_ends);
}

// Showing a file line by line keeps every byte where it stands in the file
// (an LF CR line end goes out as CR LF, two bytes for two), so what the
// caller already has is the first `skip` bytes of what the lines send.
void Send(FileShow& r, const char* bytes, std::size_t size) {
  const auto dropped = static_cast<std::size_t>(std::min<std::int64_t>(r.skip, static_cast<std::int64_t>(size)));
  r.skip -= static_cast<std::int64_t>(dropped);
  if (size > dropped) SendToCaller(r.door, bytes + dropped, size - dropped);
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
      Send(r, data + run, at + size - 2 - run);
      Send(r, "\r\n", 2);
      run = at + size;
    }
    at += size;
    ++lines;
  }
  if (r.send) Send(r, data + run, at - run);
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
    if (r.send) Send(r, r.in.line.data(), r.in.line.size());
    if (r.send && r.in.ended) Send(r, "\r\n", 2);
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

// Sends the file as it is, a read buffer at a time, until a piece holds an
// LF CR (a line end the caller may get turned round); true when all of it
// went. An LF that ends a piece waits for the next, as it may begin a pair
// (the last piece goes whole).
// sent: the bytes the caller was given.
bool SendAsItIsUntilLfCr(FileShow& r, std::int64_t& sent) {
  const char* data = nullptr;
  bool held_lf = false;
  for (std::size_t n; (n = Buffered(r.in, &data)) > 0; DosSkip(r.in.file, n)) {
    if ((held_lf && data[0] == '\r') || HoldsLfCr(data, n)) return false;
    if (held_lf) {
      SendToCaller(r.door, "\n", 1);
      ++sent;
    }
    held_lf = data[n - 1] == '\n' && r.in.file.read + static_cast<std::int64_t>(n) < r.in.file.size;
    const std::size_t now = n - (held_lf ? 1 : 0);
    SendToCaller(r.door, data, now);
    sent += static_cast<std::int64_t>(now);
  }
  if (held_lf) SendToCaller(r.door, "\n", 1);
  return true;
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
// in it is sent as it is, and its lines are counted while drawing. A file
// is sent as it is until a piece of it holds an LF CR; from there it is
// shown line by line from its start, the bytes the caller already has left
// out, and its lines counted as they are sent. Either way the drawing takes
// as many lines as were sent.
void ShowDirectly(FileShow& r) {
  DoorInfo& door = r.door;
  bool as_it_is = door.Call.LinkUp;
  if (as_it_is && CallerOnline(door)) {
    std::int64_t sent = 0;
    as_it_is = SendAsItIsUntilLfCr(r, sent);
    if (!as_it_is) {
      Rewind(r);
      r.skip = sent;
    }
  }
  if (!as_it_is) {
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
