// The sysop's local console: an 80 x 25 text screen held in memory.
//
// Each cell holds a CP437 byte and a text attribute (foreground + 16 x
// background + 128 for blink). Output goes through a text window with its
// own cursor; bytes 7, 8, 10 and 13 act as on a PC console, every other byte
// is drawn as its glyph and wraps at the window's right edge. The cell array
// is also the "text video memory" that direct screen writes reach.
//
// The console itself never touches a terminal: the terminal view
// (terminal_view.h) draws it, and tests read its cells directly.
//
// A Console is one such model. The door's main program makes the sysop's
// console and hands it to the door and to the view; another program of the
// project (or a test) keeps its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr int kScreenCols = 80;
inline constexpr int kScreenRows = 25;

struct ConsoleCellValue {
  std::uint8_t ch;
  std::uint8_t attr;
};

class Console {
 public:
  // Blank, as after Reset.
  constexpr Console() { Reset(); }

  // Blank screen in attribute 7, window the whole screen, cursor at 1,1.
  constexpr void Reset() {
    attr_ = 7;
    for (int r = 0; r < kScreenRows; ++r) {
      row_of_[r] = r;
      for (int c = 0; c < kScreenCols; ++c) store_[r][c] = {' ', 7};
    }
    window_ = Window{};
    col_ = row_ = 1;
    cursor_visible_ = true;
    following_ = false;
    Touch();
  }

  // Window corners are absolute screen positions, 1-based; a bad window is
  // refused and the old one kept. The cursor moves to the window's top left.
  void SetWindow(int left, int top, int right, int bottom);
  void GetWindow(int* left, int* top, int* right, int* bottom) const;

  void SetAttr(std::uint8_t attr) { attr_ = attr; }
  std::uint8_t Attr() const { return attr_; }

  // Cursor, relative to the window (1,1 is its top-left cell). A position
  // outside the window leaves the cursor where it is.
  void GotoXY(int x, int y);
  int WhereX() const;
  int WhereY() const;

  void PutChar(std::uint8_t c);
  // The same for count bytes at once (each acts as through PutChar).
  void WriteBytes(const char* bytes, std::size_t count);
  void WriteLine();  // carriage return and line feed

  void ClearWindow();  // in the current attribute; cursor to top left
  void ClearEol();     // from the cursor to the window's right edge
  void InsertLine();   // a blank line at the cursor row, lower rows move down

  // Direct access to the cell array, absolute 1-based positions; outside the
  // screen nothing is written and a blank cell is read.
  ConsoleCellValue Cell(int col, int row) const;
  void PutCell(int col, int row, std::uint8_t ch, std::uint8_t attr);

  // Absolute cursor position, for the view.
  int CursorCol() const;
  int CursorRow() const;

  void SetCursorVisible(bool visible);
  bool CursorVisible() const { return cursor_visible_; }

  // Bells written to the console since the start; the view rings them.
  unsigned BellCount() const { return bells_; }

  // Bumped on every change of a cell, the cursor or its visibility, so that
  // the view can skip a refresh when nothing changed.
  unsigned long ChangeCount() const { return changes_; }

  // The cursor moved dx columns and dy rows and kept in the window.
  void MoveBy(int dx, int dy);

  // Following: while the end of a text is drawn without its beginning,
  // what the drawing alone makes certain of the cursor. From the start the
  // cursor may be anywhere; a carriage return fixes the column, a position
  // or a clear fixes both, and once the column is certain each line feed
  // and move narrows the rows the cursor may be on.
  void StartFollowing();
  void StopFollowing() { following_ = false; }
  // Where the cursor is does not depend on where it was when following
  // began.
  bool CursorCertain() const { return col_certain_ && row_low_ == row_high_; }
  // The cursor was put where something unknown said: anywhere again.
  void ForgetCursor();

  // A row's bytes (80 CP437 bytes), and the whole screen as 25 UTF-8 lines:
  // for tests and for the screen dump.
  std::string RowBytes(int row) const;
  std::string ScreenUtf8() const;

 private:
  struct Window {
    int left = 1, top = 1, right = kScreenCols, bottom = kScreenRows;
  };

  // The cells of a screen row, 1-based.
  ConsoleCellValue* Row(int row) { return store_[row_of_[row - 1]]; }
  const ConsoleCellValue* Row(int row) const { return store_[row_of_[row - 1]]; }
  constexpr void Touch() { ++changes_; }
  void BlankRow(int row, int from, int to);
  void ScrollUp();
  void LineFeed();
  void PutGlyph(std::uint8_t c);
  std::size_t PutGlyphRun(const char* bytes, std::size_t count);
  void PutByte(std::uint8_t c);
  void CursorSet() {
    col_certain_ = true;
    row_low_ = row_high_ = row_;
  }

  // The rows are kept through a map from screen row to stored row, so that
  // a window as wide as the screen scrolls by turning the map instead of
  // copying every cell up (a long display file scrolls once a line).
  ConsoleCellValue store_[kScreenRows][kScreenCols] = {};
  int row_of_[kScreenRows] = {};
  Window window_;
  int col_ = 1, row_ = 1;  // absolute cursor
  std::uint8_t attr_ = 7;
  bool cursor_visible_ = true;
  unsigned bells_ = 0;
  unsigned long changes_ = 0;
  // Following (see StartFollowing): whether the column is certain, and the
  // rows the cursor may be on.
  bool following_ = false;
  bool col_certain_ = true;
  int row_low_ = 1, row_high_ = 1;
};
