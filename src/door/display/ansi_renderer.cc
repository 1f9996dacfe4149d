#include "door/display/ansi_renderer.h"

#include <cstring>

#include "console/console.h"
#include "door/display/output_core.h"
#include "door/info/door_info.h"
#include "util/bounded_text.h"
#include "util/text_layout.h"

namespace {

// ---------------------------------------------------------------------------
// Shared steps

// Both interpreters run only for their own kind of caller: the other known
// kind is told "wrong mode", an unknown kind gets nothing and no error.
std::uint8_t RefuseMode(DoorInfo& door) {
  return door.Caller.GraphicsMode > kModeAvatar ? kResultDone : kResultWrongMode;
}

void LocalLineEnds(Console& console, int line_ends) {
  for (int i = 0; i < line_ends; ++i) console.WriteLine();
}

// The raw text goes to the caller; the local side has been drawn already.
void FinishLine(DoorInfo& door, const std::string& text, int line_ends) {
  RemoteWriteLn(door, text, line_ends);
  if (door.Switches.LocalOutput) LocalLineEnds(door.console, line_ends);
}

void PutText(LocalRenderer& r, const std::string& bytes) {
  for (unsigned char c : bytes) r.console().PutChar(c);
}

// ---------------------------------------------------------------------------
// ANSI: parameters

// A parameter read as a decimal number, modulo 256; anything that is not a
// plain run of digits reads as 0.
std::uint8_t ParamNumber(const std::string& param) {
  unsigned n = 0;
  for (unsigned char c : param) {
    if (c < '0' || c > '9') return 0;
    n = (n * 10 + (c - '0')) % 256;
  }
  return static_cast<std::uint8_t>(n);
}

// Relative moves treat 0 (or nothing) as one cell.
std::uint8_t StepCount(const std::string& params) {
  const std::uint8_t n = ParamNumber(params);
  return n == 0 ? 1 : n;
}

// ---------------------------------------------------------------------------
// ANSI: actions of the final letters

void AnsiUp(LocalRenderer& r, const std::string& p) { r.Move(StepCount(p), 'U'); }
void AnsiDown(LocalRenderer& r, const std::string& p) { r.Move(StepCount(p), 'D'); }
void AnsiRight(LocalRenderer& r, const std::string& p) { r.Move(StepCount(p), 'R'); }
void AnsiLeft(LocalRenderer& r, const std::string& p) { r.Move(StepCount(p), 'L'); }

// Row before the first ";", column after it; a missing or zero row is row 1.
// A position off the window leaves the cursor alone (the console refuses it).
void AnsiPosition(LocalRenderer& r, const std::string& p) {
  if (p.empty()) {
    r.console().GotoXY(1, 1);
    return;
  }
  const std::size_t semi = p.find(';');
  if (semi == std::string::npos) {
    r.console().GotoXY(1, ParamNumber(p));
    return;
  }
  const std::uint8_t row = ParamNumber(std::string(p.begin(), p.begin() + semi));
  const std::uint8_t col = ParamNumber(std::string(p.begin() + semi + 1, p.end()));
  r.console().GotoXY(col, row == 0 ? 1 : row);
}

void AnsiClearScreen(LocalRenderer& r, const std::string&) { r.console().ClearWindow(); }
void AnsiClearEol(LocalRenderer& r, const std::string&) { r.console().ClearEol(); }

void AnsiSaveCursor(LocalRenderer& r, const std::string&) {
  r.screen().SavedCursorX = static_cast<std::uint8_t>(r.console().WhereX());
  r.screen().SavedCursorY = static_cast<std::uint8_t>(r.console().WhereY());
  r.NoteSaved();
}

void AnsiRestoreCursor(LocalRenderer& r, const std::string&) {
  r.console().GotoXY(r.screen().SavedCursorX, r.screen().SavedCursorY);
  r.NoteRestored();
}

// The local attribute is taken apart without the bold and blink bits that
// the renderer itself added, every number applied in turn, and put together
// again with the new bold and blink state.
void AnsiColour(LocalRenderer& r, const std::string& p) {
  std::uint8_t a = r.console().Attr();
  if (r.screen().BlinkOn) a = static_cast<std::uint8_t>(a - 128);
  if (r.screen().BoldOn) a = static_cast<std::uint8_t>(a - 8);
  std::uint8_t fore = a % 16, back = a / 16;
  std::size_t start = 0;
  for (;;) {
    const std::size_t semi = p.find(';', start);
    const std::size_t end = semi == std::string::npos ? p.size() : semi;
    r.ApplySgrCode(ParamNumber(std::string(p.begin() + start, p.begin() + end)), fore, back);
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  a = static_cast<std::uint8_t>(16 * back + fore + (r.screen().BoldOn ? 8 : 0) +
                                (r.screen().BlinkOn ? 128 : 0));
  r.console().SetAttr(a);
  // The caller's terminal shows this colour now, so SetColor compares its
  // next colour with this one, not with the last it sent itself.
  r.screen().CurrentFore = static_cast<std::uint8_t>(a % 16 + (r.screen().BlinkOn ? 128 : 0));
  r.screen().CurrentBack = static_cast<std::uint8_t>(a / 16 % 8);
}

struct AnsiFinal {
  char letter;
  void (*act)(LocalRenderer& r, const std::string& params);
};

const AnsiFinal kAnsiFinals[] = {
    {'A', AnsiUp},        {'B', AnsiDown},       {'C', AnsiRight},      {'D', AnsiLeft},
    {'H', AnsiPosition},  {'f', AnsiPosition},   {'J', AnsiClearScreen}, {'K', AnsiClearEol},
    {'m', AnsiColour},    {'s', AnsiSaveCursor}, {'u', AnsiRestoreCursor},
};

const AnsiFinal* FindFinal(unsigned char c) {
  if (c < 'A') return nullptr;  // digits and ";", the usual parameter bytes
  for (const AnsiFinal& f : kAnsiFinals)
    if (f.letter == c) return &f;
  return nullptr;
}

// ---------------------------------------------------------------------------
// ANSI: the scanner

enum class AnsiState { kText, kEscape, kParams };

// Between bytes: where the scanner stands and the parameters collected so
// far. Any byte other than a final letter counts as a parameter, so an
// unknown code runs on into the text up to the next final letter.
struct AnsiScan {
  AnsiState state = AnsiState::kText;
  Text params;
};

void AnsiText(LocalRenderer& r, AnsiScan& scan, unsigned char c) {
  if (c == 27) scan.state = AnsiState::kEscape;
  else r.console().PutChar(c);
}

void AnsiEscape(LocalRenderer& r, AnsiScan& scan, unsigned char c) {
  if (c == '[') {
    scan.state = AnsiState::kParams;
    scan.params.clear();
    return;
  }
  r.console().PutChar(27);  // an escape without "[" is an ordinary character
  scan.state = AnsiState::kText;
  AnsiText(r, scan, c);
}

void AnsiParam(LocalRenderer& r, AnsiScan& scan, unsigned char c) {
  if (const AnsiFinal* final = FindFinal(c)) {
    final->act(r, scan.params);
    scan.state = AnsiState::kText;
    return;
  }
  scan.params += static_cast<char>(c);
}

void AnsiFeed(LocalRenderer& r, AnsiScan& scan, unsigned char c) {
  switch (scan.state) {
    case AnsiState::kText: AnsiText(r, scan, c); break;
    case AnsiState::kEscape: AnsiEscape(r, scan, c); break;
    case AnsiState::kParams: AnsiParam(r, scan, c); break;
  }
}

// A code the text cut short is shown as the characters it was made of.
void AnsiFlush(LocalRenderer& r, const AnsiScan& scan) {
  if (scan.state == AnsiState::kEscape) r.console().PutChar(27);
  if (scan.state != AnsiState::kParams) return;
  r.console().PutChar(27);
  r.console().PutChar('[');
  PutText(r, scan.params);
}

// Text between codes goes to the console in one piece.
void AnsiDraw(LocalRenderer& r, const char* text, std::size_t n) {
  AnsiScan scan;
  for (std::size_t i = 0; i < n;) {
    if (scan.state == AnsiState::kText) {
      const void* escape = std::memchr(text + i, 27, n - i);
      const std::size_t end = escape ? static_cast<std::size_t>(static_cast<const char*>(escape) - text) : n;
      r.console().WriteBytes(text + i, end - i);
      if (end == n) break;
      i = end;
    }
    AnsiFeed(r, scan, static_cast<unsigned char>(text[i++]));
  }
  AnsiFlush(r, scan);
}

// ---------------------------------------------------------------------------
// AVATAR: commands after byte 22

void AvatarAttr(LocalRenderer& r, const std::string& code) { r.console().SetAttr(static_cast<std::uint8_t>(code[2])); }

void AvatarBlink(LocalRenderer& r, const std::string&) {
  r.screen().BlinkOn = true;
  if (r.console().Attr() < 128) r.console().SetAttr(static_cast<std::uint8_t>(r.console().Attr() + 128));
}

void AvatarUp(LocalRenderer& r, const std::string&) { r.Move(1, 'U'); }
void AvatarDown(LocalRenderer& r, const std::string&) { r.Move(1, 'D'); }
void AvatarLeft(LocalRenderer& r, const std::string&) { r.Move(1, 'L'); }
void AvatarRight(LocalRenderer& r, const std::string&) { r.Move(1, 'R'); }
void AvatarClearEol(LocalRenderer& r, const std::string&) { r.console().ClearEol(); }

void AvatarGoto(LocalRenderer& r, const std::string& code) {
  r.console().GotoXY(static_cast<std::uint8_t>(code[3]), static_cast<std::uint8_t>(code[2]));
}

// 22 with a command byte it does not know: both bytes are shown.
void AvatarUnknown(LocalRenderer& r, const std::string& code) { PutText(r, code); }

struct AvatarCommand {
  std::size_t args;
  void (*act)(LocalRenderer& r, const std::string& code);
};

// Indexed by the command byte; 0 and everything above 8 are unknown.
const AvatarCommand kAvatarCommands[] = {
    {0, AvatarUnknown}, {1, AvatarAttr},  {0, AvatarBlink},    {0, AvatarUp},   {0, AvatarDown},
    {0, AvatarLeft},    {0, AvatarRight}, {0, AvatarClearEol}, {2, AvatarGoto},
};

const AvatarCommand& CommandOf(unsigned char command) {
  constexpr std::size_t kKnown = sizeof kAvatarCommands / sizeof kAvatarCommands[0];
  return command < kKnown ? kAvatarCommands[command] : kAvatarCommands[0];
}

// ---------------------------------------------------------------------------
// AVATAR: the scanner

constexpr unsigned char kAvatarClear = 12, kAvatarCommand = 22, kAvatarRepeat = 25;

// The bytes of a code begun and not yet complete. A code still open when
// the text ends is dropped.
struct AvatarScan {
  std::string code;
};

// The length the open code will have once complete.
std::size_t CodeLength(const std::string& code) {
  if (static_cast<unsigned char>(code[0]) == kAvatarRepeat) return 3;
  if (code.size() < 2) return 2;
  return 2 + CommandOf(static_cast<unsigned char>(code[1])).args;
}

// 25, ch, k writes ch k times; 22 codes go by their command byte.
void AvatarRun(LocalRenderer& r, const std::string& code) {
  if (static_cast<unsigned char>(code[0]) == kAvatarRepeat) {
    PutText(r, Replicate(std::string(1, code[1]), static_cast<unsigned char>(code[2])));
    return;
  }
  CommandOf(static_cast<unsigned char>(code[1])).act(r, code);
}

void AvatarStart(LocalRenderer& r, AvatarScan& scan, unsigned char c) {
  if (c == kAvatarCommand || c == kAvatarRepeat) {
    scan.code.assign(1, static_cast<char>(c));
  } else if (c == kAvatarClear) {
    r.console().SetAttr(3);
    r.console().ClearWindow();
  } else {
    r.console().PutChar(c);
  }
}

void AvatarFeed(LocalRenderer& r, AvatarScan& scan, unsigned char c) {
  if (scan.code.empty()) {
    AvatarStart(r, scan, c);
    return;
  }
  scan.code.push_back(static_cast<char>(c));
  if (scan.code.size() < CodeLength(scan.code)) return;
  AvatarRun(r, scan.code);
  scan.code.clear();
}

bool AvatarPlain(unsigned char c) { return c != kAvatarClear && c != kAvatarCommand && c != kAvatarRepeat; }

// Text between codes goes to the console in one piece.
void AvatarDraw(LocalRenderer& r, const char* text, std::size_t n) {
  AvatarScan scan;
  for (std::size_t i = 0; i < n;) {
    if (scan.code.empty()) {
      std::size_t end = i;
      while (end < n && AvatarPlain(static_cast<unsigned char>(text[end]))) ++end;
      r.console().WriteBytes(text + i, end - i);
      if (end == n) break;
      i = end;
    }
    AvatarFeed(r, scan, static_cast<unsigned char>(text[i++]));
  }
}

// ---------------------------------------------------------------------------

std::uint8_t RenderedWriteLn(DoorInfo& door, const std::string& text, int line_ends, std::uint8_t mode) {
  const std::uint8_t gate = DoorGate(door);
  if (gate != kResultDone) return gate;
  if (door.Caller.GraphicsMode != mode) return RefuseMode(door);
  const std::string copy = CutText(text);  // the text may be a field we change
  if (door.Switches.LocalOutput) DrawLocally(door, mode, copy.data(), copy.size(), 0);
  FinishLine(door, copy, line_ends);
  return kResultDone;
}

}  // namespace

std::uint8_t AnsiWriteLn(DoorInfo& door, const std::string& text, int line_ends) {
  return RenderedWriteLn(door, text, line_ends, kModeAnsi);
}

std::uint8_t AvatarWriteLn(DoorInfo& door, const std::string& text, int line_ends) {
  return RenderedWriteLn(door, text, line_ends, kModeAvatar);
}

bool AnsiFinalLetter(unsigned char c) { return FindFinal(c) != nullptr; }

void LocalRenderer::DrawAnsi(const char* text, std::size_t size) { AnsiDraw(*this, text, size); }
void LocalRenderer::DrawAvatar(const char* text, std::size_t size) { AvatarDraw(*this, text, size); }

void DrawLocally(LocalRenderer& renderer, bool bells, std::uint8_t mode, const char* text, std::size_t size,
                 int line_ends) {
  switch (mode) {
    case kModePlain: LocalWrite(renderer.console(), bells, text, size); break;
    case kModeAnsi: renderer.DrawAnsi(text, size); break;
    case kModeAvatar: renderer.DrawAvatar(text, size); break;
    default: return;
  }
  LocalLineEnds(renderer.console(), line_ends);
}

void DrawLocally(DoorInfo& door, std::uint8_t mode, const char* text, std::size_t size, int line_ends) {
  LocalRenderer renderer(door.console, door.Output.Screen);
  DrawLocally(renderer, door.Switches.LocalBell, mode, text, size, line_ends);
}

void LocalRenderer::ApplySgrCode(std::uint8_t code, std::uint8_t& fore, std::uint8_t& back) {
  // ANSI colour order (black red green yellow blue magenta cyan white) as PC colours.
  static const std::uint8_t kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  auto plain = [&](std::uint8_t f, std::uint8_t b) {
    fore = f;
    back = b;
    screen_.BoldOn = screen_.BlinkOn = false;
    if (certainty_) certainty_->colours = true;
  };
  if (code >= 30 && code <= 37) fore = kPcColour[code - 30];
  else if (code >= 40 && code <= 47) back = kPcColour[code - 40];
  else if (code == 0) plain(7, 0);
  else if (code == 1) screen_.BoldOn = true;
  else if (code == 4) fore = 4;
  else if (code == 5) screen_.BlinkOn = true;
  else if (code == 7) plain(0, 7);
  else if (code == 8) plain(0, 0);
}

// Kept in the text window (the whole screen unless a status bar takes a
// row), so that a long move stops at the edge instead of being refused.
bool LocalRenderer::Move(std::uint8_t count, char direction) {
  switch (direction) {
    case 'U': case 'u': console_.MoveBy(0, -count); break;
    case 'D': case 'd': console_.MoveBy(0, count); break;
    case 'L': case 'l': console_.MoveBy(-count, 0); break;
    case 'R': case 'r': console_.MoveBy(count, 0); break;
    default: return false;
  }
  return true;
}

void LocalRenderer::NoteSaved() {
  if (certainty_) certainty_->saved = console_.CursorCertain();
}

void LocalRenderer::NoteRestored() {
  if (certainty_ && !certainty_->saved) console_.ForgetCursor();
}

std::uint8_t MoveCursor(DoorInfo& door, std::uint8_t count, char direction) {
  LocalRenderer renderer(door.console, door.Output.Screen);
  return renderer.Move(count, direction) ? kResultDone : kResultBadDirection;
}
