// Console models are independent: one of a program's own draws as the
// sysop's does and leaves the sysop's alone.
#include "console/console.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The two consoles share no state, so drawing, scrolling and resetting one must leave the other's
// rows as they were.
TEST(Console, AModelOfItsOwnDrawsWrapsAndScrollsWithoutTouchingTheSysopsConsole) {
  Console sysop;
  sysop.WriteBytes("door", 4);
  Console own;
  own.SetWindow(1, 1, 10, 2);
  own.SetAttr(0x1E);
  own.WriteBytes("0123456789abc\r\nxyz", 18);  // wraps after ten, then scrolls the window
  // The ten digits fill row 1 and "abc" lands on row 2; the line feed there scrolls the two-row
  // window, so "abc" moves up and "xyz" takes row 2.
  EXPECT_EQ(own.RowBytes(1).substr(0, 10), "abc       ");
  EXPECT_EQ(own.RowBytes(2).substr(0, 10), "xyz       ");
  EXPECT_EQ(own.Cell(1, 2).attr, 0x1E);
  EXPECT_EQ(own.WhereX(), 4);
  EXPECT_EQ(own.WhereY(), 2);
  EXPECT_EQ(sysop.RowBytes(1).substr(0, 4), "door");
  EXPECT_EQ(sysop.RowBytes(2), std::string(kScreenCols, ' '));
  own.Reset();
  EXPECT_EQ(own.RowBytes(1), std::string(kScreenCols, ' '));
  EXPECT_EQ(sysop.RowBytes(1).substr(0, 4), "door");
}

// Following the cursor from an unknown start: it is certain only when
// every start would leave it in the same cell.
TEST(Console, FollowingTellsWhenTheCursorNoLongerDependsOnWhereItWas) {
  // Written from column 1, a hundred glyphs pass the right edge once; from column 80 they pass it
  // twice.
  const std::string glyphs(100, 'x'), feeds(30, '\n');
  struct Case {
    const char* what;
    int window_bottom;
    std::string bytes;
    int goto_x, goto_y, move_up;
    bool forget, certain;
  } cases[] = {
      {"nothing yet", 25, "", 0, 0, 0, false, false},
      {"a carriage return fixes the column only", 25, "\r", 0, 0, 0, false, false},
      {"23 line feeds may leave it above the bottom", 25, "\r" + std::string(23, '\n'), 0, 0, 0, false, false},
      {"24 line feeds reach the bottom from anywhere", 25, "\r" + std::string(24, '\n'), 0, 0, 0, false, true},
      {"and a move up from there", 25, "\r" + std::string(24, '\n'), 0, 0, 3, false, true},
      {"a window a row shorter", 24, "\r" + std::string(23, '\n'), 0, 0, 0, false, true},
      {"a position", 25, "", 5, 5, 0, false, true},
      {"a position off the window is refused", 25, "", 81, 5, 0, false, false},
      {"text from an unknown column wraps once or twice", 25, feeds, 0, 0, 5, false, false},
      {"glyphs after a certain cursor wrap where they must", 25, glyphs, 1, 1, 0, false, true},
      {"forgotten", 25, "", 5, 5, 0, true, false},
  };
  for (const Case& c : cases) {
    Console console;
    console.SetWindow(1, 1, kScreenCols, c.window_bottom);
    // The window's bottom decides how many line feeds make the row certain: from row 1, 23 feeds
    // reach row 24, the bottom of a 24-row window but not of a 25-row one.
    console.StartFollowing();
    // Zero in goto_x or move_up means the case leaves that step out.
    if (c.goto_x > 0) console.GotoXY(c.goto_x, c.goto_y);
    console.WriteBytes(c.bytes.data(), c.bytes.size());
    if (c.move_up > 0) {
      console.MoveBy(0, -c.move_up);
      // Thirty feeds fix the row at 25 but not the column, and the move goes up to row 20. One or
      // two wraps then end on row 21 or 22, and the return settles only the column. Without the
      // move, both would end on the bottom row.
      if (c.bytes == feeds) console.WriteBytes((glyphs + "\r").data(), glyphs.size() + 1);
    }
    if (c.forget) console.ForgetCursor();
    EXPECT_EQ(console.CursorCertain(), c.certain) << c.what;
  }
}

}  // namespace
