#include "door/display/display_files.h"

#include <algorithm>
#include <cstring>

#include "door/display/ansi_renderer.h"
#include "door/display/display_lines.h"
#include "door/display/output_core.h"
#include "door/info/door_info.h"
#include "util/bounded_text.h"
#include "util/line_end_search.h"

namespace {

// Drawn in well under a millisecond.
constexpr std::int64_t kShortFile = 64 * 1024;
// Each line's start is noted in a file's last bytes: the end drawn alone
// starts 64 notes before the end.
constexpr std::int64_t kFineNotes = 16 * 1024;
// Lines turned round (LF CR to CR LF), line by line, go to the caller this
// much at a time.
constexpr std::size_t kTurnedPiece = 16 * 1024;

// What sending a file learns of it for drawing its end alone.
struct SentFacts {
  bool walked = false;  // sent whole a piece at a time, its line ends walked
  LineEndWalk walk;
  LfCrPairs lf_cr;  // the LF CR pairs of the piece being sent
  LineStarts starts;
  // The first byte that may end an ANSI save of the cursor; -1: none.
  std::int64_t may_save = -1;
};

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
  SentFacts facts;
  std::string turned;  // lines turned round, on their way to the caller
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

// Whether the 's' at data[at] may end an ANSI save of the cursor: an
// ESC [ comes before it with no final letter between. A code lies inside
// one line, so at most 255 bytes are looked back at; where the bytes
// before data[0] would have to be looked at, it may.
bool MayEndSave(const char* data, std::size_t at) {
  const std::size_t stop = at > kMaxText ? at - kMaxText : 0;
  for (std::size_t j = at; j-- > stop;) {
    const auto c = static_cast<unsigned char>(data[j]);
    if (c == '[' && (j == 0 || data[j - 1] == 27)) return true;
    if (AnsiFinalLetter(c)) return false;
  }
  return stop == 0;
}

// data[0, n) stands at `base` in the file.
void NoteSaves(FileShow& r, const char* data, std::size_t n, std::int64_t base) {
  if (r.in.mode != kModeAnsi || n == 0 || r.facts.may_save >= 0) return;
  const char* const end = data + n;
  for (const char* s = data; (s = static_cast<const char*>(std::memchr(s, 's', static_cast<std::size_t>(end - s))));
       ++s)
    if (MayEndSave(data, static_cast<std::size_t>(s - data))) {
      r.facts.may_save = base + (s - data);
      return;
    }
}

void NoteLineStart(FileShow& r, std::int64_t offset) { r.facts.starts.Note(offset); }

bool MayTakeMore(const FileShow& r, std::int64_t taken) {
  return r.limit < 0 || r.lines + taken < r.limit;
}

// Every line that starts and ends inside the read buffer, taken from the
// buffer itself. A line with its line end as CR LF is the file's own bytes
// unless the pair was LF CR, so the caller is sent the file in runs
// between those. False when the next line is not one of these (it crosses
// the buffer's edge, fills up, or is the file's last, with no line end).
//
// Sending, the lines with an LF CR are turned round in a copy that goes
// out a piece at a time, not in two sends a line.
bool TakeLinesInPlace(FileShow& r) {
  const char* data = nullptr;
  const std::size_t n = Buffered(r.in, &data);
  const std::int64_t base = r.in.file.read;
  CrLfScanner scan(data, n);
  std::size_t at = 0, run = 0;
  std::int64_t lines = 0;
  std::string& turned = r.turned;
  while (MayTakeMore(r, lines)) {
    const std::size_t size = EndedLineLength(scan, data, at, n, r.in.mode);
    if (size == 0) break;
    if (r.draw) Draw(r, data + at, size - 2, 1);
    if (r.send) NoteLineStart(r, base + static_cast<std::int64_t>(at));
    if (r.send && data[at + size - 1] == '\r') {  // LF CR
      turned.append(data + run, at + size - 2 - run);
      turned += "\r\n";
      run = at + size;
      if (turned.size() >= kTurnedPiece) {
        Send(r, turned.data(), turned.size());
        turned.clear();
      }
    }
    at += size;
    ++lines;
  }
  if (r.send) {
    Send(r, turned.data(), turned.size());
    turned.clear();
    Send(r, data + run, at - run);
    NoteSaves(r, data, at, base);
  }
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
    const std::int64_t start = r.in.file.read - static_cast<std::int64_t>(r.in.carried.size());
    if (r.send && r.in.carried.empty()) NoteLineStart(r, start);
    ReadLine(r.in);
    if (r.send) NoteSaves(r, r.in.line.data(), r.in.line.size(), start);
    ShowLine(r);
    if (!r.door.Call.LinkUp) break;
  }
}

void SeekTo(FileShow& r, std::int64_t offset) {
  SeekDisplayFile(r.in, offset);
  r.lines = 0;
}

void Rewind(FileShow& r) { SeekTo(r, 0); }

// The piece at data, standing at `base`, its LF CR pairs that lie wholly
// in it turned round to CR LF in the reader's own buffer: turned in a copy
// that went out a few kilobytes at a time, 50 MB of ANSI art with LF CR
// line ends took half as long again to send as with CR LF.
const char* TurnPairs(FileShow& r, const char* data, std::int64_t base) {
  const LfCrPairs& pairs = r.facts.lf_cr;
  if (pairs.chunks.empty() && (pairs.lfs.empty() || pairs.lfs.back() < base)) return data;
  char* bytes = DosChangePeeked(r.in.file);
  for (const std::int64_t lf : pairs.lfs) {
    if (lf < base) continue;  // its LF ended the piece before
    bytes[lf - base] = '\r';
    bytes[lf - base + 1] = '\n';
  }
  // Chunks mostly follow one another: each run of them is turned at once.
  const std::vector<std::int64_t>& chunks = pairs.chunks;
  for (std::size_t first = 0, last = 0; first < chunks.size(); first = ++last) {
    while (last + 1 < chunks.size() && chunks[last + 1] == chunks[last] + static_cast<std::int64_t>(kPairedChunk))
      ++last;
    SwapCrAndLf(bytes + (chunks[first] - base), static_cast<std::size_t>(chunks[last] - chunks[first]) + kPairedChunk);
  }
  return bytes;
}

// Sends the file a read buffer at a time, each LF CR that ends a line
// turned round to CR LF as showing it line by line does, while its line
// ends are sure (then they are counted as they go); true when all of it
// went. Once they are not, a piece that holds an LF CR (which may or may
// not end a line) is not sent, and the answer is false. An LF in no pair
// that ends a piece waits for the next, as it may begin an LF CR (the last
// piece goes whole).
// sent: the bytes the caller was given.
bool SendTurned(FileShow& r, std::int64_t& sent) {
  SentFacts& f = r.facts;
  f.walk.sure = r.in.mode != kModeAvatar;
  NoteLineStart(r, 0);
  const char* data = nullptr;
  bool held_lf = false;
  for (std::size_t n; (n = Buffered(r.in, &data)) > 0; DosSkip(r.in.file, n)) {
    const std::int64_t base = r.in.file.read;
    f.lf_cr.clear();
    if (f.walk.sure) WalkLineEnds(f.walk, data, n, base, r.in.file.size - kFineNotes, f.starts, f.lf_cr);
    if (!f.walk.sure && ((held_lf && data[0] == '\r') || HoldsLfCr(data, n))) return false;
    NoteSaves(r, data, n, base);
    std::size_t from = 0;
    if (held_lf) {
      const bool turn = !f.lf_cr.lfs.empty() && f.lf_cr.lfs[0] == base - 1;
      SendToCaller(r.door, turn ? "\r\n" : "\n", turn ? 2 : 1);
      from = turn ? 1 : 0;
    }
    const bool last = base + static_cast<std::int64_t>(n) >= r.in.file.size;
    const bool lone_lf = f.walk.sure ? f.walk.lone == base + static_cast<std::int64_t>(n) - 1 && f.walk.lone_byte == '\n'
                                     : data[n - 1] == '\n';
    held_lf = lone_lf && !last;
    const std::size_t end = n - (held_lf ? 1 : 0);
    SendToCaller(r.door, TurnPairs(r, data, base) + from, end - from);
    sent = base + static_cast<std::int64_t>(end);
  }
  if (held_lf) {
    SendToCaller(r.door, "\n", 1);
    ++sent;
  }
  f.walked = true;
  return true;
}

// Draws the file from `from` (where a line begins) to its end, the console
// following the cursor. True when the state that leaves (the cursor, the
// colours, the saved cursor) cannot depend on anything before `from`, so
// that it is what drawing the whole file leaves; otherwise the console and
// the screen state are put back as they were.
bool DrawEndFrom(FileShow& r, std::int64_t from) {
  DoorInfo& door = r.door;
  const Console console_before = door.console;
  const ScreenState screen_before = door.Output.Screen;
  // Plain text sets no colour and saves no cursor; the saved cursor stays
  // what it was until the first save.
  const bool plain = r.in.mode == kModePlain;
  LocalRenderer::Certainty certain{plain, plain || r.facts.may_save < 0 || r.facts.may_save >= from};
  door.console.StartFollowing();
  r.renderer.Follow(&certain);
  SeekTo(r, from);
  ShowLines(r);
  r.renderer.Follow(nullptr);
  door.console.StopFollowing();
  if (door.console.CursorCertain() && certain.colours && certain.saved) return true;
  door.console = console_before;
  door.Output.Screen = screen_before;
  return false;
}

// When nobody can see the console, only the state a file leaves matters
// (where the cursor is, the colours, the saved cursor), and that is most
// often settled by its last lines: the end is drawn alone, from further
// back while that is not certain, and the whole file only when nothing
// less will do. Drawing all of 50 MB of ANSI art took 290 ms after its
// last byte had gone, sixteen times what sending it took.
void DrawEnd(FileShow& r) {
  r.limit = -1;  // every line was sent
  for (int level = 0; level < LineStarts::kLevels; ++level) {
    const std::int64_t from = r.facts.starts.Back(level);
    if (from < 0) break;
    if (DrawEndFrom(r, from)) return;
  }
  Rewind(r);
  ShowLines(r);
}

// When nothing can change a line on the way (the door's own filter, the
// caller's own mode), the file is shown in two passes: the caller is sent
// all of it, then the local console draws it. Interpreting a file into the
// console's cells costs many times what sending it does, and nobody sees
// the console before the door next waits, so the caller never waits for
// the sysop's screen. The bytes, cells and counts are those of showing it
// line by line through the writers.
//
// Each line goes out with its line end as CR LF, so the file is sent a
// piece at a time, its LF CR line ends turned round, and its lines counted
// as it goes; should a line be too long for its line ends to be sure, they
// are counted while drawing, and from a piece holding an LF CR on the file
// is shown line by line from its start, the bytes the caller already has
// left out, and its lines counted as they are sent. Either way the drawing
// takes as many lines as were sent.
//
// With nobody to see the console, a file sent whole (in ANSI or plain text)
// has its end drawn alone (DrawEnd).
void ShowDirectly(FileShow& r) {
  DoorInfo& door = r.door;
  bool whole = door.Call.LinkUp;
  if (whole && CallerOnline(door)) {
    std::int64_t sent = 0;
    whole = SendTurned(r, sent);
    if (!whole) {
      r.facts.starts = LineStarts{};
      Rewind(r);
      r.skip = sent;
    }
  }
  if (!whole) {
    r.send = r.count = true;
    ShowLines(r);
    r.limit = r.lines;
  }
  const bool counted = !whole || (r.facts.walked && r.facts.walk.sure);
  if (whole && counted) CountLineEnds(door, r.facts.walk.pairs);
  const bool sent_whole = door.Call.LinkUp && !MoreLines(r.in);
  const bool end_alone = counted && sent_whole && r.in.mode != kModeAvatar && !door.host.ConsoleWatched();
  // A long file's tail goes out before the drawing starts; a short one
  // waits in the line's buffer for the rest of its screen (the prompt
  // after a menu), so that the screen still leaves in one write. So does
  // a long one whose end alone is drawn.
  if (CallerOnline(door) && r.in.file.size > kShortFile && !end_alone) door.line.SendPending();
  r.send = false;
  r.draw = door.Switches.LocalOutput;
  r.count = !counted;
  if (!r.draw && !r.count) return;
  if (r.draw && end_alone) return DrawEnd(r);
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
