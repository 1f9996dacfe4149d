/*
 * Applies each written byte to a cell or to the cursor, which is held in absolute screen positions
 * but bounded by the current window. PutChar and WriteBytes both end in the same line feed, where
 * the cursor either steps down or the window scrolls. Cells are reached through the row map, so
 * code here must go through Row or Cell and not index the store directly. Public calls that change
 * something finish by bumping the change count. Cursor certainty is tracked alongside, in the same
 * methods that move the cursor.
 */
#include "console/console.h"

#include <algorithm>

#include "text/cp437.h"

namespace {

bool OnScreen(int col, int row) {
  return col >= 1 && col <= kScreenCols && row >= 1 && row <= kScreenRows;
}

// Must list the same bytes as the cases in PutByte: WriteBytes draws whatever is not listed here
// as a glyph.
bool IsControl(std::uint8_t c) { return c == 7 || c == 8 || c == 10 || c == 13; }

}  // namespace

// Both ends are 1-based and inclusive: 1 to 80 fills cells[0] through cells[79].
void Console::BlankRow(int row, int from, int to) {
  ConsoleCellValue* cells = Row(row);
  std::fill(cells + from - 1, cells + to, ConsoleCellValue{' ', attr_});
}

// Moves the window's rows up by one and blanks its bottom row.
void Console::ScrollUp() {
  // Only a full-width window may turn the map, since a stored row also carries the cells beside a
  // narrower window, which must not move.
  if (window_.left == 1 && window_.right == kScreenCols) {
    const int top_store = row_of_[window_.top - 1];
    for (int r = window_.top; r < window_.bottom; ++r) row_of_[r - 1] = row_of_[r];
    row_of_[window_.bottom - 1] = top_store;
  } else {
    // Top to bottom, so each row is copied up before it is overwritten.
    for (int r = window_.top; r < window_.bottom; ++r)
      std::copy(Row(r + 1) + window_.left - 1, Row(r + 1) + window_.right, Row(r) + window_.left - 1);
  }
  // After a turn of the map this row still holds the old top line's cells.
  BlankRow(window_.bottom, window_.left, window_.right);
}

void Console::LineFeed() {
  if (row_ < window_.bottom) ++row_;
  else ScrollUp();
  // Clamping at the bottom is what narrows the range: with rows 1 to 25 possible, 24 line feeds
  // bring both bounds to 25.
  if (following_ && col_certain_) {
    row_low_ = std::min(row_low_ + 1, window_.bottom);
    row_high_ = std::min(row_high_ + 1, window_.bottom);
  }
}

void Console::PutGlyph(std::uint8_t c) {
  if (col_ > window_.right) {  // a wrap held over from the last glyph
    col_ = window_.left;
    LineFeed();
  }
  Row(row_)[col_ - 1] = {c, attr_};
  ++col_;
  // The wrap happens at once, so a glyph in the bottom right cell scrolls the window, and
  // WriteLine after a full row leaves an empty one.
  if (col_ > window_.right) {
    col_ = window_.left;
    LineFeed();
  }
}

// Glyphs (no control bytes) written along the cursor row up to the window's
// edge in one go, the cursor wrapping after the last as PutGlyph does; the
// count written. The row, colour and cursor are held in locals: a cell is
// bytes, which the compiler must otherwise assume may change them.
std::size_t Console::PutGlyphRun(const char* bytes, std::size_t count) {
  if (col_ > window_.right) {
    col_ = window_.left;
    LineFeed();
  }
  ConsoleCellValue* cells = Row(row_);
  const std::uint8_t attr = attr_;
  const int right = window_.right;
  int col = col_;
  std::size_t i = 0;
  for (; i < count && col <= right; ++i, ++col) {
    const auto c = static_cast<std::uint8_t>(bytes[i]);
    // The control byte is left uncounted, so WriteBytes meets it next and passes it to PutByte.
    if (IsControl(c)) break;
    cells[col - 1] = {c, attr};
  }
  col_ = col;
  if (col_ > right) {
    col_ = window_.left;
    LineFeed();
  }
  return i;
}

void Console::PutByte(std::uint8_t c) {
  switch (c) {
    case 7: ++bells_; break;
    // Moves without erasing, and does not climb to the row above.
    case 8: if (col_ > window_.left) --col_; break;
    case 10: LineFeed(); break;
    case 13:
      col_ = window_.left;
      col_certain_ = true;
      break;
    default: PutGlyph(c); break;
  }
}

void Console::SetWindow(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > kScreenCols || bottom > kScreenRows ||
      left > right || top > bottom)
    return;
  window_ = {left, top, right, bottom};
  col_ = left;
  row_ = top;
  // Comes after row_ is set, because it copies row_ into both bounds.
  CursorSet();
  Touch();
}

void Console::GetWindow(int* left, int* top, int* right, int* bottom) const {
  *left = window_.left;
  *top = window_.top;
  *right = window_.right;
  *bottom = window_.bottom;
}

void Console::GotoXY(int x, int y) {
  // In a window whose left edge is 11, x = 5 gives column 15.
  int col = window_.left + x - 1, row = window_.top + y - 1;
  if (x < 1 || y < 1 || col > window_.right || row > window_.bottom) return;
  col_ = col;
  row_ = row;
  CursorSet();
  Touch();
}

// A column that was certain stays so; the rows the cursor may be on move
// with it, each kept in the window.
void Console::MoveBy(int dx, int dy) {
  const auto keep = [](int v, int low, int high) { return std::max(low, std::min(v, high)); };
  col_ = keep(std::min(col_, window_.right) + dx, window_.left, window_.right);
  row_ = keep(row_ + dy, window_.top, window_.bottom);
  if (col_certain_) {
    row_low_ = keep(row_low_ + dy, window_.top, window_.bottom);
    row_high_ = keep(row_high_ + dy, window_.top, window_.bottom);
  }
  Touch();
}

void Console::StartFollowing() {
  following_ = true;
  ForgetCursor();
}

// Only the certainty is dropped; col_ and row_ keep their values and drawing goes on from there.
void Console::ForgetCursor() {
  col_certain_ = false;
  row_low_ = window_.top;
  row_high_ = window_.bottom;
}

int Console::WhereX() const { return std::min(col_, window_.right) - window_.left + 1; }
int Console::WhereY() const { return row_ - window_.top + 1; }
int Console::CursorCol() const { return std::min(col_, window_.right); }
int Console::CursorRow() const { return row_; }

void Console::PutChar(std::uint8_t c) {
  PutByte(c);
  Touch();
}

void Console::WriteBytes(const char* bytes, std::size_t count) {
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

void Console::WriteLine() {
  PutChar(13);
  PutChar(10);
}

void Console::ClearWindow() {
  for (int r = window_.top; r <= window_.bottom; ++r) BlankRow(r, window_.left, window_.right);
  col_ = window_.left;
  row_ = window_.top;
  CursorSet();
  Touch();
}

void Console::ClearEol() {
  BlankRow(row_, std::min(col_, window_.right), window_.right);
  Touch();
}

void Console::InsertLine() {
  // Bottom to top, so no row is overwritten before it is copied down; the window's last row is
  // lost.
  for (int r = window_.bottom; r > row_; --r)
    std::copy(Row(r - 1) + window_.left - 1, Row(r - 1) + window_.right, Row(r) + window_.left - 1);
  BlankRow(row_, window_.left, window_.right);
  Touch();
}

ConsoleCellValue Console::Cell(int col, int row) const {
  if (!OnScreen(col, row)) return {' ', 7};
  return Row(row)[col - 1];
}

// Ignores the window and the current attribute, and leaves the cursor alone.
void Console::PutCell(int col, int row, std::uint8_t ch, std::uint8_t attr) {
  if (!OnScreen(col, row)) return;
  Row(row)[col - 1] = {ch, attr};
  Touch();
}

void Console::SetCursorVisible(bool visible) {
  if (visible != cursor_visible_) Touch();
  cursor_visible_ = visible;
}

std::string Console::RowBytes(int row) const {
  std::string out;
  for (int c = 1; c <= kScreenCols; ++c) out.push_back(static_cast<char>(Cell(c, row).ch));
  return out;
}

std::string Console::ScreenUtf8() const {
  std::string out;
  for (int r = 1; r <= kScreenRows; ++r) {
    std::string row;
    // Trailing blanks are trimmed below, but an empty row still yields its newline, keeping the
    // line count at 25.
    for (int c = 1; c <= kScreenCols; ++c) AppendUtf8(row, Cp437Glyph(Cell(c, r).ch));
    while (!row.empty() && row.back() == ' ') row.pop_back();
    out += row;
    out += '\n';
  }
  return out;
}
