// The door unit's status line on the local console: the text window it
// leaves, the bar's pieces and colours, a change of row, and the direct
// screen writes under it.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "door/display/output_core.h"
#include "door/display/status_line.h"
#include "door/info/door_info.h"
#include "support/door_harness.h"
#include "util/credits.h"
#include "util/text_layout.h"

namespace {

// Rows count from 1 and both ends belong to the window, so {1, 25} is the whole height of the
// screen.
struct Window {
  int top, bottom;
};

// A local call with a blank screen and no bar drawn yet.
class StatusLine : public ::testing::Test {
 protected:
  StatusLine() {
    h.StartLocal(kModeAnsi);
    door.console.Reset();
    // StatusLineDrawn holds the row of the last bar. It is cleared along with the screen, or the
    // next draw would take a wiped bar for one still standing.
    door.Output.StatusLineDrawn = 0;
  }
  // StatusLineRow is the row wanted, StatusLineDrawn the row last handled; drawing brings the
  // second into line with the first.
  void DrawAt(int row) {
    door.Output.StatusLineRow = static_cast<std::uint8_t>(row);
    DrawStatusLine(door);
  }

  // Reads by screen position whatever the text window is, and keeps trailing blanks, which h.Row
  // drops. Checks on padding therefore need this one.
  std::string Cells(int col, int row, int count) const {
    std::string s;
    for (int i = 0; i < count; ++i) s += static_cast<char>(door.console.Cell(col + i, row).ch);
    return s;
  }
  // The attribute of cells col..col+count-1, or -1 when they differ.
  int AttrOf(int col, int row, int count) const {
    const int a = door.console.Cell(col, row).attr;
    for (int i = 1; i < count; ++i)
      if (door.console.Cell(col + i, row).attr != a) return -1;
    return a;
  }
  Window CurrentWindow() const {
    int left, top, right, bottom;
    door.console.GetWindow(&left, &top, &right, &bottom);
    return {top, bottom};
  }

  DoorHarness h;
  // Refers into h, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  DoorInfo& door = h.door;
};

// --- The window and the cursor ------------------------------------------------

struct WindowCase {
  const char* name;
  // Rows kept free between the text and the bar. With the bar on 25, a gap of 1 ends the window at
  // 23 and a gap of 3 ends it at 21.
  int row, gap;
  int x, y;                 // cursor before, in the whole-screen window
  Window window;            // afterwards
  int cursor_row;           // absolute, afterwards (the column stays x)
  int scrolled;             // lines the text moved up
};

// Shown by name in the test's listing, not as bytes.
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class Windows : public StatusLine, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(Windows, LeaveRoomForTheBar) {
  const WindowCase& c = GetParam();
  door.Output.StatusGap = static_cast<std::uint8_t>(c.gap);
  // The marker shows whether the text moved: after a scroll of two it is found on row 3, otherwise
  // still on row 5.
  door.console.PutCell(1, 5, 'M', 7);  // a marker in the text
  door.console.GotoXY(c.x, c.y);
  DrawAt(c.row);
  EXPECT_EQ(CurrentWindow().top, c.window.top);
  EXPECT_EQ(CurrentWindow().bottom, c.window.bottom);
  EXPECT_EQ(door.console.CursorCol(), c.x);
  EXPECT_EQ(door.console.CursorRow(), c.cursor_row);
  EXPECT_EQ(door.console.Cell(1, 5 - c.scrolled).ch, 'M');
  EXPECT_EQ(door.Output.StatusLineDrawn, c.row);
}

// A bar on row 11 or 25 leaves the text above it, one on row 1 or 10 leaves it below. Below the
// bar the cursor keeps its row within the window, so it moves down the screen while the text
// stays: with the bar on 10 the window starts at 12 and row 5 becomes 5 + 11 = 16. Above it, the
// text scrolls only when the cursor would fall outside: from 25 to 23 is two lines. Rows 0 and 30
// give the whole screen back.
INSTANTIATE_TEST_SUITE_P(
    Rows, Windows,
    ::testing::Values(WindowCase{"none", 0, 1, 10, 5, {1, 25}, 5, 0},
                      WindowCase{"bottom", 25, 1, 10, 5, {1, 23}, 5, 0},
                      WindowCase{"bottom_cursor_on_25_scrolls_two", 25, 1, 10, 25, {1, 23}, 23, 2},
                      WindowCase{"bottom_gap_3", 25, 3, 10, 25, {1, 21}, 21, 4},
                      WindowCase{"row_11", 11, 1, 10, 5, {1, 9}, 5, 0},
                      WindowCase{"top", 1, 1, 10, 5, {3, 25}, 7, 0},
                      WindowCase{"row_10", 10, 1, 10, 5, {12, 25}, 16, 0},
                      WindowCase{"beyond_the_screen", 30, 1, 10, 5, {1, 25}, 5, 0}),
    [](const ::testing::TestParamInfo<WindowCase>& param) { return std::string(param.param.name); });

TEST_F(StatusLine, RowZeroWritesNothing) {
  // A narrowed window beforehand, to show that row 0 also restores the full one.
  door.console.SetWindow(1, 3, 80, 20);
  DrawAt(0);
  // h.Row sees characters only; the attributes catch a bar of coloured blanks.
  for (int row = 1; row <= 25; ++row) ASSERT_EQ(AttrOf(1, row, 80), 7) << row;
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(h.Row(row), "") << row;
  EXPECT_EQ(CurrentWindow().top, 1);
  EXPECT_EQ(CurrentWindow().bottom, 25);
}

TEST_F(StatusLine, RowsBeyondTheScreenDrawNothing) {
  DrawAt(30);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(h.Row(row), "") << row;
}

// --- The bar ----------------------------------------------------------------------

struct Piece {
  int col;
  std::string text;
  int attr;
};

struct BarCase {
  const char* name;
  // The second name is drawn first, from column 2, then two blanks and the user name. If they
  // differ only in case, the user name stands alone at column 2.
  std::string user, second;
  // Ends at column 53 whatever its length: "2400" starts at 50, "115200" at 48. A speed of 0 reads
  // "Local".
  std::int32_t speed;
  std::uint8_t graphics, multitasker;
  bool show_node;
  // The label ends at column 42, so "Node7" starts at 38 and "Node255" at 36.
  std::uint8_t node;
  std::vector<Piece> pieces;
};

// Shown by name in the test's listing, not as bytes.
void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }

class Bars : public StatusLine, public ::testing::WithParamInterface<BarCase> {};

TEST_P(Bars, PiecesStandInTheirColumnsAndColours) {
  const BarCase& c = GetParam();
  door.Caller.UserName = c.user;
  door.Caller.SecondName = c.second;
  door.Call.BaudRate = c.speed;
  door.Caller.GraphicsMode = c.graphics;
  door.Machine.MultitaskerKind = c.multitasker;
  door.Switches.ShowNode = c.show_node;
  door.Caller.NodeNumber = c.node;
  for (int row : {25, 1}) {
    door.console.Reset();
    door.Output.StatusLineDrawn = 0;
    DrawAt(row);
    for (const Piece& p : c.pieces) {
      const int n = static_cast<int>(p.text.size());
      EXPECT_EQ(Cells(p.col, row, n), p.text) << "row " << row << ", column " << p.col;
      EXPECT_EQ(AttrOf(p.col, row, n), p.attr) << "row " << row << ", column " << p.col;
    }
    // These labels keep their columns in each case, however long the names are.
    EXPECT_EQ(Cells(61, row, 13), "KP:      TL: ");
    EXPECT_EQ(AttrOf(61, row, 13), 0x19);
  }
}

// Thirty different characters, so a cut at the wrong place shows. After 21 characters of the
// second name and two blanks, the user name starts at 2 + 21 + 2 = 25 and has 19 columns left
// before column 44.
const std::string k30 = "Abcdefghijklmnopqrstuvwxyz1234";

INSTANTIATE_TEST_SUITE_P(
    Pieces, Bars,
    ::testing::Values(
        BarCase{"two_names", "John Smith", "Jane Doe", 2400, kModeAnsi, kPlainDos, false, 1,
                {{1, " ", 0x1B}, {2, "Jane Doe  ", 0x1F}, {12, "John Smith", 0x1E},
                 {22, std::string(22, ' '), 0x1B}, {44, "    ", 0x19}, {48, "  ", 0x1B},
                 {50, "2400", 0x19}, {54, " ", 0x1B}, {55, "Ansi", 0x19}}},
        BarCase{"second_name_equal_apart_from_case", "John Smith", "JOHN smith", 2400, kModeAnsi,
                kPlainDos, false, 1, {{1, " ", 0x1B}, {2, "John Smith", 0x1E}, {12, "  ", 0x1B}}},
        BarCase{"names_cut_to_21", k30, "Zz" + k30, 2400, kModeAnsi, kPlainDos, false, 1,
                {{2, ("Zz" + k30).substr(0, 21) + "  ", 0x1F}, {25, k30.substr(0, 19), 0x1E},
                 {44, "    ", 0x19}}},
        BarCase{"local_call", "John Smith", "John Smith", 0, kModePlain, kDesqview, false, 1,
                {{44, "  DV", 0x19}, {48, " ", 0x1B}, {49, "Local", 0x19}, {55, "Mono", 0x19}}},
        BarCase{"fast_line_avatar_os2", "John Smith", "John Smith", 115200, kModeAvatar, kOs2, false,
                1, {{44, "OS/2", 0x19}, {48, "115200", 0x19}, {55, "Avt0", 0x19}}},
        BarCase{"unknown_mode_windows", "John Smith", "John Smith", 9600, 3, kWindows, false, 1,
                {{44, " Win", 0x19}, {50, "9600", 0x19}, {55, "    ", 0x1B}}},
        BarCase{"node", "John Smith", "John Smith", 2400, kModeAnsi, kPlainDos, true, 7,
                {{37, " ", 0x1B}, {38, "Node7", 0x19}, {43, " ", 0x1B}}},
        BarCase{"node_255", "John Smith", "John Smith", 2400, kModeAnsi, kPlainDos, true, 255,
                {{36, "Node255", 0x19}}}),
    [](const ::testing::TestParamInfo<BarCase>& param) { return std::string(param.param.name); });

// The info line takes row 24, the gap between the text window and a bar on 25. With the bar on
// top, row 24 belongs to the text and must stay blank.
TEST_F(StatusLine, InfoLineOnlyAboveABottomBar) {
  door.Switches.ShowInfoLine = true;
  DrawAt(25);
  EXPECT_EQ(Cells(1, 24, 80), PadRight(kCreditLine, 80).str());
  EXPECT_EQ(AttrOf(1, 24, 80), 0x1B);
  door.console.Reset();
  door.Output.StatusLineDrawn = 0;
  DrawAt(1);
  EXPECT_EQ(h.Row(24), "");
}

TEST_F(StatusLine, MonochromeColoursEveryPiece) {
  door.Output.Colours = {0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70};
  // Node and second name are switched on so that their pieces are checked too; one cell with a
  // fixed colour would make AttrOf return -1.
  door.Switches.ShowNode = true;
  door.Caller.SecondName = "Jane Doe";
  DrawAt(25);
  EXPECT_EQ(AttrOf(1, 25, 80), 0x70);
  EXPECT_NE(h.Row(25), "");
}

TEST_F(StatusLine, ChangingTheRowMovesTheBarAtTheNextGatedOperation) {
  DrawAt(25);
  ASSERT_NE(h.Row(25), "");
  door.Output.StatusLineRow = 1;
  // Setting the row draws nothing by itself. Even an empty Print passes the gate, which finds that
  // the row wanted differs from the row drawn, blanks the old bar to attribute 7 and draws the new
  // one.
  Print(door, "");
  EXPECT_EQ(Cells(1, 25, 80), std::string(80, ' '));
  EXPECT_EQ(AttrOf(1, 25, 80), 7);
  EXPECT_EQ(Cells(2, 1, 10), "John Smith");
  EXPECT_EQ(door.Output.StatusLineDrawn, 1);
  EXPECT_EQ(CurrentWindow().top, 3);
  EXPECT_EQ(CurrentWindow().bottom, 25);
}

// --- Direct screen writes ---------------------------------------------------------

struct Written {
  int col, row;
  char ch;
};

struct WriteCase {
  const char* name;
  int col, row;
  std::string text;
  std::vector<Written> cells;
};

// Shown by name in the test's listing, not as bytes.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class VideoWrites : public StatusLine, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(VideoWrites, FillConsecutiveCellsOnTheScreenOnly) {
  const WriteCase& c = GetParam();
  // Window, cursor and colour are set to unusual values, because the write must neither obey them
  // nor change them.
  door.console.SetWindow(5, 5, 40, 20);
  door.console.GotoXY(3, 4);
  door.console.SetAttr(0x4E);
  const unsigned long before = door.console.ChangeCount();
  VideoWrite(door, static_cast<std::uint8_t>(c.col), static_cast<std::uint8_t>(c.row), c.text, 0x2F);
  // Counting the whole screen for the written attribute catches stray cells that the list of
  // expected ones would miss.
  int written = 0;
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col)
      if (door.console.Cell(col, row).attr == 0x2F) ++written;
  EXPECT_EQ(written, static_cast<int>(c.cells.size()));
  for (const Written& w : c.cells) {
    // Where char is signed, '\xDB' is negative and would not equal the cell's value without the
    // cast.
    EXPECT_EQ(door.console.Cell(w.col, w.row).ch, static_cast<unsigned char>(w.ch)) << w.col << "," << w.row;
    EXPECT_EQ(door.console.Cell(w.col, w.row).attr, 0x2F) << w.col << "," << w.row;
  }
  EXPECT_EQ(door.console.WhereX(), 3);
  EXPECT_EQ(door.console.WhereY(), 4);
  EXPECT_EQ(door.console.Attr(), 0x4E);
  EXPECT_EQ(CurrentWindow().top, 5);
  // With no cell to write, the console must not be touched at all, not even by moving the cursor
  // and putting it back.
  if (c.cells.empty()) {
    EXPECT_EQ(door.console.ChangeCount(), before);
  }
}

// The text runs through the screen as one row of cells, and what lies outside is dropped. From
// column 79 of row 0 the first two letters fall before the screen, so 'c' lands in column 1 of row
// 1. From column 79 of row 25 the third letter falls past the end.
INSTANTIATE_TEST_SUITE_P(
    Cells, VideoWrites,
    ::testing::Values(
        WriteCase{"plain", 10, 3, "ab\xDB", {{10, 3, 'a'}, {11, 3, 'b'}, {12, 3, '\xDB'}}},
        WriteCase{"runs_on_into_the_next_row", 79, 2, "abc", {{79, 2, 'a'}, {80, 2, 'b'}, {1, 3, 'c'}}},
        WriteCase{"stops_at_the_screen_end", 79, 25, "abc", {{79, 25, 'a'}, {80, 25, 'b'}}},
        WriteCase{"off_the_screen", 1, 26, "abc", {}},
        WriteCase{"row_0_starts_off_the_screen", 79, 0, "abcd", {{1, 1, 'c'}, {2, 1, 'd'}}},
        WriteCase{"empty", 10, 3, "", {}}),
    [](const ::testing::TestParamInfo<WriteCase>& param) { return std::string(param.param.name); });

// The backquote and the brace are the neighbours of 'a' and 'z' in ASCII, so a range one too wide
// would change them. Bytes above 127 stay as they are.
TEST(UpperText, OnlyAToZChange) {
  EXPECT_EQ(UpperText("john o'smith-jones").str(), "JOHN O'SMITH-JONES");
  EXPECT_EQ(UpperText("`az{ \x81\xA4 AZ").str(), "`AZ{ \x81\xA4 AZ");
  EXPECT_EQ(UpperText("").str(), "");
}

}  // namespace
