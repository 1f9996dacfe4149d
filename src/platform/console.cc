#include "platform/console.h"

#include <algorithm>

#include "platform/cp437.h"

namespace {

struct Window {
  int left = 1, top = 1, right = kScreenCols, bottom = kScreenRows;
};

// The rows are kept through a map from screen row to stored row, so that a
// window as wide as the screen scrolls by turning the map instead of copying
// every cell up (a long display file scrolls once a line).
ConsoleCellValue g_store[kScreenRows][kScreenCols];
int g_row_of[kScreenRows] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                             13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
Window g_window;
int g_col = 1, g_row = 1;  // absolute cursor
std::uint8_t g_attr = 7;
bool g_cursor_visible = true;
unsigned g_bells = 0;
unsigned long g_changes = 0;

// The cells of a screen row, 1-based.
ConsoleCellValue* Row(int row) { return g_store[g_row_of[row - 1]]; }

bool OnScreen(int col, int row) {
  return col >= 1 && col <= kScreenCols && row >= 1 && row <= kScreenRows;
}

void Touch() { ++g_changes; }

void BlankRow(int row, int from, int to) {
  ConsoleCellValue* cells = Row(row);
  std::fill(cells + from - 1, cells + to, ConsoleCellValue{' ', g_attr});
}

// Moves the window's rows up by one and blanks its bottom row.
void ScrollUp() {
  if (g_window.left == 1 && g_window.right == kScreenCols) {
    const int top_store = g_row_of[g_window.top - 1];
    for (int r = g_window.top; r < g_window.bottom; ++r) g_row_of[r - 1] = g_row_of[r];
    g_row_of[g_window.bottom - 1] = top_store;
  } else {
    for (int r = g_window.top; r < g_window.bottom; ++r)
      std::copy(Row(r + 1) + g_window.left - 1, Row(r + 1) + g_window.right, Row(r) + g_window.left - 1);
  }
  BlankRow(g_window.bottom, g_window.left, g_window.right);
}

void LineFeed() {
  if (g_row < g_window.bottom) ++g_row;
  else ScrollUp();
}

void PutGlyph(std::uint8_t c) {
  if (g_col > g_window.right) {  // a wrap held over from the last glyph
    g_col = g_window.left;
    LineFeed();
  }
  Row(g_row)[g_col - 1] = {c, g_attr};
  ++g_col;
  if (g_col > g_window.right) {
    g_col = g_window.left;
    LineFeed();
  }
}

// Must name every byte that PutByte treats specially: one missing here would be drawn by
// WriteBytes but obeyed by PutChar.
bool IsControl(std::uint8_t c) { return c == 7 || c == 8 || c == 10 || c == 13; }

// Glyphs (no control bytes) written along the cursor row up to the window's
// edge in one go, the cursor wrapping after the last as PutGlyph does; the
// count written. The row, colour and cursor are held in locals: a cell is
// bytes, which the compiler must otherwise assume may change them.
std::size_t PutGlyphRun(const char* bytes, std::size_t count) {
  if (g_col > g_window.right) {
    g_col = g_window.left;
    LineFeed();
  }
  ConsoleCellValue* cells = Row(g_row);
  const std::uint8_t attr = g_attr;
  const int right = g_window.right;
  int col = g_col;
  std::size_t i = 0;
  for (; i < count && col <= right; ++i, ++col) {
    const auto c = static_cast<std::uint8_t>(bytes[i]);
    if (IsControl(c)) break;
    cells[col - 1] = {c, attr};
  }
  g_col = col;
  if (g_col > right) {
    g_col = g_window.left;
    LineFeed();
  }
  return i;
}

void PutByte(std::uint8_t c) {
  switch (c) {
    case 7: ++g_bells; break;
    case 8: if (g_col > g_window.left) --g_col; break;
    case 10: LineFeed(); break;
    case 13: g_col = g_window.left; break;
    default: PutGlyph(c); break;
  }
}

}  // namespace

void ConsoleReset() {
  g_attr = 7;
  for (int r = 1; r <= kScreenRows; ++r) BlankRow(r, 1, kScreenCols);
  g_window = Window{};
  g_col = g_row = 1;
  g_cursor_visible = true;
  Touch();
}

void ConsoleSetWindow(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > kScreenCols || bottom > kScreenRows ||
      left > right || top > bottom)
    return;
  g_window = {left, top, right, bottom};
  g_col = left;
  g_row = top;
  Touch();
}

void ConsoleGetWindow(int* left, int* top, int* right, int* bottom) {
  *left = g_window.left;
  *top = g_window.top;
  *right = g_window.right;
  *bottom = g_window.bottom;
}

void ConsoleSetAttr(std::uint8_t attr) { g_attr = attr; }
std::uint8_t ConsoleAttr() { return g_attr; }

void ConsoleGotoXY(int x, int y) {
  int col = g_window.left + x - 1, row = g_window.top + y - 1;
  if (x < 1 || y < 1 || col > g_window.right || row > g_window.bottom) return;
  g_col = col;
  g_row = row;
  Touch();
}

int ConsoleWhereX() { return std::min(g_col, g_window.right) - g_window.left + 1; }
int ConsoleWhereY() { return g_row - g_window.top + 1; }
int ConsoleCursorCol() { return std::min(g_col, g_window.right); }
int ConsoleCursorRow() { return g_row; }

void ConsolePutChar(std::uint8_t c) {
  PutByte(c);
  Touch();
}

void ConsoleWriteBytes(const char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count;) {
    const auto c = static_cast<std::uint8_t>(bytes[i]);
    if (IsControl(c)) {
      PutByte(c);
      ++i;
    } else {
      i += PutGlyphRun(bytes + i, count - i);
    }
  }
  Touch();
}

void ConsoleWrite(const std::string& bytes) { ConsoleWriteBytes(bytes.data(), bytes.size()); }

void ConsoleWriteLine() {
  ConsolePutChar(13);
  ConsolePutChar(10);
}

void ConsoleClearWindow() {
  for (int r = g_window.top; r <= g_window.bottom; ++r) BlankRow(r, g_window.left, g_window.right);
  g_col = g_window.left;
  g_row = g_window.top;
  Touch();
}

void ConsoleClearEol() {
  BlankRow(g_row, std::min(g_col, g_window.right), g_window.right);
  Touch();
}

void ConsoleInsertLine() {
  for (int r = g_window.bottom; r > g_row; --r)
    std::copy(Row(r - 1) + g_window.left - 1, Row(r - 1) + g_window.right, Row(r) + g_window.left - 1);
  BlankRow(g_row, g_window.left, g_window.right);
  Touch();
}

ConsoleCellValue ConsoleCell(int col, int row) {
  if (!OnScreen(col, row)) return {' ', 7};
  return Row(row)[col - 1];
}

void ConsolePutCell(int col, int row, std::uint8_t ch, std::uint8_t attr) {
  if (!OnScreen(col, row)) return;
  Row(row)[col - 1] = {ch, attr};
  Touch();
}

void ConsoleSetCursorVisible(bool visible) {
  if (visible != g_cursor_visible) Touch();
  g_cursor_visible = visible;
}

bool ConsoleCursorVisible() { return g_cursor_visible; }
unsigned ConsoleBellCount() { return g_bells; }
unsigned long ConsoleChangeCount() { return g_changes; }

std::string ConsoleRowBytes(int row) {
  std::string out;
  for (int c = 1; c <= kScreenCols; ++c) out.push_back(static_cast<char>(ConsoleCell(c, row).ch));
  return out;
}

std::string ConsoleScreenUtf8() {
  std::string out;
  for (int r = 1; r <= kScreenRows; ++r) {
    std::string row;
    for (int c = 1; c <= kScreenCols; ++c) AppendUtf8(row, Cp437Glyph(ConsoleCell(c, r).ch));
    while (!row.empty() && row.back() == ' ') row.pop_back();
    out += row;
    out += '\n';
  }
  return out;
}

namespace {
struct ConsoleStartup {
  ConsoleStartup() { ConsoleReset(); }
} g_console_startup;
}  // namespace
