#include "sysop/message_picture.h"

#include <ansilove.h>

namespace {

// The PC's colour numbers (blue first) in ANSI's order (red first).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool Blank(const ConsoleCellValue& cell) { return (cell.ch == ' ' || cell.ch == 0) && (cell.attr & 0x70) == 0; }

int LastRowShown(const ScreenCells& cells) {
  for (int row = static_cast<int>(cells.size()); row > 1; --row)
    for (const ConsoleCellValue& cell : cells[row - 1])
      if (!Blank(cell)) return row;
  return 1;
}

std::string Attribute(std::uint8_t attr) {
  std::string sgr = "\x1b[0";
  if (attr & 0x08) sgr += ";1";
  if (attr & 0x80) sgr += ";5";
  sgr += ";3" + std::to_string(kAnsiColour[attr & 7]) + ";4" + std::to_string(kAnsiColour[(attr >> 4) & 7]) + "m";
  return sgr;
}

// The bytes that the library reads as controls cannot be drawn as the
// glyphs the console shows for them: a blank stands in.
std::uint8_t Drawable(std::uint8_t ch) {
  switch (ch) {
    case 0: case '\t': case '\n': case '\r': case 0x1a: case 0x1b: return ' ';
    default: return ch;
  }
}

// Each row placed by a cursor move, then its 80 cells: the library goes to
// the next row by itself after the 80th, which the move makes no matter.
std::string AnsiOf(const ScreenCells& cells, int rows) {
  std::string bytes;
  int attr = -1;
  for (int row = 1; row <= rows; ++row) {
    bytes += "\x1b[" + std::to_string(row) + ";1H";
    for (const ConsoleCellValue& cell : cells[row - 1]) {
      if (cell.attr != attr) bytes += Attribute(cell.attr);
      attr = cell.attr;
      bytes += static_cast<char>(Drawable(cell.ch));
    }
  }
  return bytes;
}

}  // namespace

bool DrawScreenPicture(const ScreenCells& cells, std::string& png, std::string& error) {
  std::string bytes = AnsiOf(cells, LastRowShown(cells));
  ansilove_ctx ctx{};
  ansilove_options options{};
  if (ansilove_init(&ctx, &options) != 0) {
    error = "the picture library did not start";
    return false;
  }
  options.columns = 80;
  options.icecolors = false;
  options.font = ANSILOVE_FONT_CP437;
  options.bits = 8;
  // The library reads the bytes in place; it never writes to them.
  ctx.buffer = reinterpret_cast<std::uint8_t*>(&bytes[0]);
  ctx.length = bytes.size();
  const bool drawn = ansilove_ansi(&ctx, &options) == 0 && ctx.png.buffer && ctx.png.length > 0;
  if (drawn) png.assign(reinterpret_cast<const char*>(ctx.png.buffer), static_cast<std::size_t>(ctx.png.length));
  else error = std::string("the picture could not be drawn: ") + ansilove_error(&ctx);
  // What the library holds of its own is let go; the bytes are not its.
  ctx.buffer = nullptr;
  ctx.maplen = 0;
  ansilove_clean(&ctx);
  return drawn;
}
