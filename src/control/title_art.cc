#include "control/title_art.h"

#include <cstddef>

namespace {

const char* const kBlue = "\x1b[0;34m";
const char* const kBoldBlue = "\x1b[0;1;34m";
const char* const kBoldBlueOnBlue = "\x1b[0;1;34;44m";

const char* const kRule = "\xC4";  // ─

std::string CursorRight(std::size_t columns) { return "\x1b[" + std::to_string(columns) + "C"; }
const char* const kCursorUp = "\x1b[A";

// ---------------------------------------------------------------------------
// The frame

// The shading of a frame row, one letter per column from the corner at
// column 2 to the corner at column 79: B bold blue, b blue. A few bright
// glints run along the dark line, brightest at the corners.
const char kTopShading[] = "BBBBbbbbbbbBBbbbbbbbbbbbbbbBbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbBbBBBB";
const char kBottomShading[] = "BBBBbBbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbBbbbbbbbbbbbbbbBBbbbbbbbBBBB";
static_assert(sizeof kTopShading - 1 == 78 && sizeof kBottomShading - 1 == 78, "columns 2..79");

// Columns first..last of a frame row (2..79), with their colour codes.
std::string FramePiece(const char* shading, int first, int last, const char* left_corner,
                       const char* right_corner) {
  std::string out;
  char shade = '\0';
  for (int col = first; col <= last; ++col) {
    const char s = shading[col - 2];
    if (s != shade) out += s == 'B' ? kBoldBlue : kBlue;
    shade = s;
    out += col == 2 ? left_corner : col == 79 ? right_corner : kRule;
  }
  return out;
}

FrameRow Frame(const char* shading, int split, const char* left_corner, const char* right_corner) {
  return {" " + FramePiece(shading, 2, split, left_corner, right_corner) + kCursorUp,
          CursorRight(static_cast<std::size_t>(split)) +
              FramePiece(shading, split + 1, 79, left_corner, right_corner)};
}

// ---------------------------------------------------------------------------
// The ANSI logo

// The letters upright; each line is drawn from its own indent, and the
// indents shrink down the logo, so the letters lean to the right.
//   _  tops (lower half block)     ^  feet (upper half block)
//   #  stroke (full block)         :  filling, in the shade of its line
const char* const kLogo[8] = {
    "__________    ____    ____  ___________  ____________",
    "#::::::::::#  #::#    #::#  #:::::::::#  #::::::::::#",
    "#::#    #::#   #::#  #::#   #::#                #::#",
    "#::#    #::#    #::::::#    #:::::::#         #::#",
    "#::#    #::#     #::::#     #:::::::#       #::#",
    "#::#    #::#      #::#      #::#          #::#",
    "#::::::::::#      #::#      #:::::::::#  #::::::::::#",
    "^^^^^^^^^^^^      ^^^^      ^^^^^^^^^^^  ^^^^^^^^^^^^",
};
const int kLogoIndent[8] = {19, 17, 15, 13, 12, 11, 10, 10};

// Lines 2 to 4 are filled bright on blue, lines 5 to 7 dark, each trio from
// the densest shade to the lightest: the logo fades from top to bottom.
const char* const kShade[8] = {"", "\xB2", "\xB1", "\xB0", "\xB2", "\xB1", "\xB0", ""};

constexpr int kVersionLine = 6;
const std::string kVersion = "   \x1b[0mv\x1b[0;1m1\x1b[0m.\x1b[0;1m02";

struct LogoCell {
  const char* colour;
  const char* glyph;
};

LogoCell CellOf(int line, char c) {
  switch (c) {
    case '_': return {kBlue, "\xDC"};
    case '^': return {kBlue, "\xDF"};
    case ':': return {line <= 3 ? kBoldBlueOnBlue : kBlue, kShade[line]};
    default: return {kBlue, "\xDB"};
  }
}

// Blanks are never written: the cursor moves over them, so a gap keeps the
// black of the cleared screen whatever the colour in force.
std::string LogoLine(int line) {
  const std::string picture = kLogo[line];
  std::string out = CursorRight(static_cast<std::size_t>(kLogoIndent[line]));
  const char* colour = nullptr;
  for (std::size_t i = 0; i < picture.size();) {
    if (picture[i] == ' ') {
      const std::size_t next = picture.find_first_not_of(' ', i);
      if (next == std::string::npos) break;  // nothing after the last blank
      out += CursorRight(next - i);
      i = next;
      continue;
    }
    const LogoCell cell = CellOf(line, picture[i++]);
    if (cell.colour != colour) out += cell.colour;
    colour = cell.colour;
    out += cell.glyph;
  }
  if (line == kVersionLine) out += kVersion;
  return out;
}

// ---------------------------------------------------------------------------
// The plain logo

// Each run of # is one stroke: a corner and a line.
const char* const kPlainLogo[5] = {
    "########  ##    ##  ########  ########",
    "##    ##   ##  ##   ##             ## ",
    "##    ##     ##     ######       ##   ",
    "##    ##     ##     ##         ##     ",
    "########     ##     ########  ########",
};

std::string Strokes(const std::string& picture) {
  std::string out;
  const std::size_t end = picture.find_last_not_of(' ') + 1;
  for (std::size_t i = 0; i < end; ++i) {
    if (picture[i] != '#') out += ' ';
    else out += i > 0 && picture[i - 1] == '#' ? kRule : "\xDA";  // ┌ starts a stroke
  }
  return out;
}

}  // namespace

FrameRow AnsiFrameTop() {
  FrameRow row = Frame(kTopShading, 57, "\xDA", "\xBF");  // ┌ ┐
  row.left = "\x1b[0;1m\x1b[0;1m" + row.left;
  return row;
}

FrameRow AnsiFrameBottom() {
  FrameRow row = Frame(kBottomShading, 63, "\xC0", "\xD9");  // └ ┘
  row.right += "\x1b[0m";
  return row;
}

std::vector<std::string> AnsiLogo() {
  std::vector<std::string> lines;
  for (int line = 0; line < 8; ++line) lines.push_back(LogoLine(line));
  return lines;
}

std::vector<std::string> PlainLogo() {
  std::vector<std::string> lines;
  for (const char* picture : kPlainLogo) lines.push_back(Strokes(picture));
  return lines;
}
