// ANSI and AVATAR text: what the local console draws, and what the caller
// receives.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "console/console.h"
#include "door/display/ansi_renderer.h"
#include "door/info/door_info.h"
#include "support/door_harness.h"
#include "support/own_host.h"

namespace {

std::string Esc(const std::string& rest) { return "\x1b[" + rest; }

// Built byte by byte so that a 0 inside a code is kept; a string made from a literal would end
// there.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

struct At {
  int x, y;
};

void ExpectCursor(const Console& console, At want, const std::string& why) {
  EXPECT_EQ(console.WhereX(), want.x) << why;
  EXPECT_EQ(console.WhereY(), want.y) << why;
}

class Renderer : public ::testing::Test {
 protected:
  // A call in the given mode with the caller on the line; the console and
  // the colour state start fresh.
  void Start(std::uint8_t mode) {
    h.StartRemote(mode);
    h.CallerReceived();
    Fresh();
  }
  // Bold, blink and the saved cursor are kept beside the console, not in it, so Reset() alone
  // would let them leak from one case into the next. The saved position 1,1 is where a restore
  // without a save must go.
  void Fresh() {
    door.console.Reset();
    door.Output.Screen.BoldOn = door.Output.Screen.BlinkOn = false;
    door.Output.Screen.SavedCursorX = door.Output.Screen.SavedCursorY = 1;
  }
  // Must stay above door, which refers into it: members are set up in the order in which they are
  // declared.
  DoorHarness h;
  DoorInfo& door = h.door;
};

// --- Which caller gets which text -----------------------------------------

TEST_F(Renderer, TextOfTheWrongKindIsShownNowhere) {
  // Modes 3 and 7 are none of the known kinds. They are reported as done, while a known but
  // unsuitable mode is reported as wrong; in both cases nothing is drawn, nothing is sent, and
  // even the two line ends are left out.
  struct Case {
    std::uint8_t mode;
    bool avatar;
    std::uint8_t result;
  } cases[] = {
      {kModePlain, false, kResultWrongMode}, {kModeAvatar, false, kResultWrongMode},
      {3, false, kResultDone},               {kModePlain, true, kResultWrongMode},
      {kModeAnsi, true, kResultWrongMode},   {7, true, kResultDone},
  };
  for (const Case& c : cases) {
    DoorHarness call;
    call.StartRemote(c.mode);
    call.CallerReceived();
    call.door.console.Reset();
    // Both texts begin with a move to row 5, column 5, so a code that was carried out would show
    // in the cursor even if the letters were lost.
    const std::uint8_t result = c.avatar ? AvatarWriteLn(call.door, "\x16\x08\x05\x05Hi", 2)
                                         : AnsiWriteLn(call.door, Esc("5;5HHi"), 2);
    const std::string why = "mode " + std::to_string(c.mode) + (c.avatar ? " avatar" : " ansi");
    EXPECT_EQ(result, c.result) << why;
    EXPECT_EQ(call.CallerReceived(), "") << why;
    EXPECT_EQ(call.Row(1), "") << why;
    ExpectCursor(call.door.console, {1, 1}, why);
  }
}

TEST_F(Renderer, NothingBeforeTheDoorStarts) {
  // The mode is set to the right one by hand, so the refusal can come only from the door not being
  // started.
  door.Caller.GraphicsMode = kModeAnsi;
  EXPECT_EQ(AnsiWriteLn(door, "Hi", 1), kResultNotStarted);
  EXPECT_EQ(h.Row(1), "");
}

TEST_F(Renderer, CallerGetsTheRawTextAndLineEnds) {
  Start(kModeAnsi);
  // The caller must get every byte, while the local screen shows only the effect: "gone" is wiped
  // by the clear, "Red" starts again at column 1, and its attribute 12 is red (4) plus bold (8).
  // The bell takes no column.
  const std::string ansi = "gone" + Esc("2J") + Esc("1;31mRed") + "\x07";
  AnsiWriteLn(door, ansi, 2);
  EXPECT_EQ(h.CallerReceived(), ansi + "\r\n\r\n");
  EXPECT_EQ(h.Row(1), "Red");
  EXPECT_EQ(door.console.Cell(1, 1).attr, 12);
  ExpectCursor(door.console, {1, 3}, "two line ends after the text");

  DoorHarness avt;
  avt.StartRemote(kModeAvatar);
  avt.CallerReceived();
  Fresh();
  // Three parts: 25 repeats '=' four times, 22 1 sets the attribute to 0x1e, and 'x' is plain
  // text. Five glyphs are drawn, but the caller receives the seven bytes unchanged.
  const std::string avatar = Bytes({25, '=', 4, 22, 1, 0x1e, 'x'});
  EXPECT_EQ(AvatarWriteLn(avt.door, avatar, 1), kResultDone);
  EXPECT_EQ(avt.CallerReceived(), avatar + "\r\n");
  EXPECT_EQ(avt.Row(1), "====x");
  ExpectCursor(avt.door.console, {1, 2}, "one line end");
}

TEST_F(Renderer, LocalOutputOffDrawsNothingButTheCallerStillGetsIt) {
  Start(kModeAnsi);
  door.Switches.LocalOutput = false;
  AnsiWriteLn(door, Esc("10;10HX"), 1);
  // Switched on again before the checks, which look at the console as the hidden text left it.
  door.Switches.LocalOutput = true;
  EXPECT_EQ(h.CallerReceived(), Esc("10;10HX") + "\r\n");
  EXPECT_EQ(door.console.Cell(10, 10).ch, ' ');
  ExpectCursor(door.console, {1, 1}, "no local line end either");
}

TEST_F(Renderer, TextIsCutAt255Bytes) {
  Start(kModeAnsi);
  // 256 bytes, of which 255 are kept, so 'b' is the last to pass. Locally they fill three rows of
  // 80 and 15 columns of the fourth, which leaves the cursor in column 16 of row 4.
  const std::string text = std::string(254, 'a') + "bc";
  AnsiWriteLn(door, text, 0);
  EXPECT_EQ(h.CallerReceived(), std::string(254, 'a') + "b");
  ExpectCursor(door.console, {256 - 240, 4}, "255 glyphs drawn");
}

TEST_F(Renderer, BellInsideTheTextRingsLocallyDuringARemoteCall) {
  Start(kModeAnsi);
  // The local bell is off during a remote call, yet a bell byte inside a rendered text still
  // rings. Only the difference in the count matters, since the start of a call may have rung
  // already.
  ASSERT_FALSE(door.Switches.LocalBell);
  const unsigned before = door.console.BellCount();
  AnsiWriteLn(door, "a\x07", 0);
  h.CallerReceived();
  EXPECT_EQ(door.console.BellCount(), before + 1);
  DoorHarness avt;
  avt.StartRemote(kModeAvatar);
  const unsigned avt_before = avt.door.console.BellCount();
  AvatarWriteLn(avt.door, "b\x07", 0);
  EXPECT_EQ(avt.door.console.BellCount(), avt_before + 1);
}

// --- ANSI cursor codes -------------------------------------------------------

TEST_F(Renderer, AnsiCursorCodes) {
  // The codes name the row first and At the column first, so "5;10H" ends at {10, 5}. A target
  // outside the window leaves the cursor where it was, while steps beyond an edge stop at the
  // edge.
  struct Case {
    At from;
    std::string text;
    At to;
  } cases[] = {
      {{30, 10}, Esc("5;10H"), {10, 5}},
      {{30, 10}, Esc(";7H"), {7, 1}},
      {{30, 10}, Esc("0;7f"), {7, 1}},
      {{30, 10}, Esc("H"), {1, 1}},
      {{30, 10}, Esc("3H"), {1, 3}},
      {{30, 10}, Esc("5;H"), {30, 10}},     // column 0: off the window
      {{30, 10}, Esc("0H"), {30, 10}},      // row 0
      {{30, 10}, Esc("26;1H"), {30, 10}},   // below the window
      {{30, 10}, Esc("5;81H"), {30, 10}},
      {{30, 10}, Esc("261;10H"), {10, 5}},  // numbers modulo 256
      {{30, 10}, Esc("5;10;3H"), {30, 10}}, // the column reads "10;3": not a number
      {{30, 10}, Esc("x5;10H"), {10, 1}},   // a row that is no number is row 1
      {{50, 10}, Esc("99C"), {80, 10}},
      {{5, 10}, Esc("A"), {5, 9}},
      {{5, 10}, Esc("0A"), {5, 9}},
      {{5, 1}, Esc("A"), {5, 1}},
      {{5, 10}, Esc("3B"), {5, 13}},
      {{5, 20}, Esc("200B"), {5, 25}},
      {{5, 10}, Esc("2D"), {3, 10}},
      {{5, 10}, Esc("9D"), {1, 10}},
      {{5, 10}, Esc("256C"), {6, 10}},      // 256 is 0, and 0 is one step
      {{5, 10}, Esc("2Lab") + "C", {6, 10}},  // L is no final: "2Lab" is the parameter
      {{5, 10}, Esc("s") + Esc("20;40H") + Esc("u"), {5, 10}},
      {{5, 10}, Esc("u"), {1, 1}},          // nothing saved yet
  };
  Start(kModeAnsi);
  for (const Case& c : cases) {
    Fresh();
    door.console.GotoXY(c.from.x, c.from.y);
    AnsiWriteLn(door, c.text, 0);
    // Puts the word ESC in place of the escape byte, so that a failure message does not act on the
    // reader's terminal.
    ExpectCursor(door.console, c.to, "ESC" + c.text.substr(1));
    EXPECT_EQ(h.Row(c.from.y), "") << "nothing drawn for ESC" << c.text.substr(1);
  }
}

TEST_F(Renderer, AnsiClearCodes) {
  Start(kModeAnsi);
  // Each form clears the whole screen and goes home, whatever its number says. The "C" sent right
  // after the code must therefore stand alone in row 1, although the cursor was in row 20.
  for (const char* j : {"2J", "J", "0J", "1J"}) {
    Fresh();
    AnsiWriteLn(door, "top", 0);
    door.console.GotoXY(10, 20);
    AnsiWriteLn(door, "bottom" + Esc(j) + "C", 0);
    EXPECT_EQ(h.Row(1), "C") << j;
    EXPECT_EQ(h.Row(20), "") << j;
  }
  Fresh();
  // K blanks from the cursor to the end of the row, even with the parameter 1: from column 3 on
  // "CDEF" goes and "AB" stays. The line end then shows that the cursor was still in row 1.
  AnsiWriteLn(door, "ABCDEF" + Esc("1;3H") + Esc("1K") + "\r\nnext", 0);
  EXPECT_EQ(h.Row(1), "AB");
  EXPECT_EQ(h.Row(2), "next");
}

// --- ANSI text that is not a finished code -------------------------------------

TEST_F(Renderer, UnfinishedCodesAreShownAsCharacters) {
  struct Case {
    std::string text, row1;
  } cases[] = {
      {Esc("1;3"), "\x1b[1;3"},
      {"ab\x1b", "ab\x1b"},
      {"\x1b[", "\x1b["},
      {"a\x1bXb", "a\x1bXb"},                    // ESC without "["
      {"\x1b\x1b[Cz", "\x1b z"},                 // the second ESC starts the code
      {Esc("?25hXY"), "\x1b[?25hXY"},            // no final letter anywhere
      {Esc("5hAB"), "B"},                        // runs on to the A: one row up, at row 1
  };
  Start(kModeAnsi);
  for (const Case& c : cases) {
    Fresh();
    AnsiWriteLn(door, c.text, 0);
    EXPECT_EQ(h.Row(1), c.row1) << "text ESC" << c.text.substr(1);
  }
}

TEST_F(Renderer, LongParametersStayWithinTheText) {
  Start(kModeAnsi);
  AnsiWriteLn(door, Esc(std::string(250, '9')) + "m", 0);  // 10^250 - 1 = 255 mod 256: no effect
  EXPECT_EQ(door.console.Attr(), 7);
  // Exactly 255 bytes, the longest text that is kept: two to open the code, 252 semicolons and the
  // final m. Every empty part counts as 0, so the result is a reset.
  AnsiWriteLn(door, Esc(std::string(252, ';')) + "m", 0);
  EXPECT_EQ(door.console.Attr(), 7);
  // Again 255 bytes in all, so the m just fits. 44 gives a blue background (16), and bold raises
  // the foreground from 7 to 15.
  AnsiWriteLn(door, Esc("1;" + std::string(248, '0') + "44m"), 0);  // 44 after all the zeros
  EXPECT_EQ(door.console.Attr(), 16 + 15);
  Fresh();
  AnsiWriteLn(door, Esc(std::string(253, '7')), 0);  // never finished: drawn, cut at 255
  // The two opening bytes and 253 digits are drawn as 255 glyphs: three full rows and 15 columns,
  // hence column 16 of row 4.
  EXPECT_EQ(door.console.WhereY(), 4);
  EXPECT_EQ(door.console.WhereX(), 256 - 240);
}

// --- ANSI colour ---------------------------------------------------------------

TEST_F(Renderer, AnsiColourCodes) {
  // An attribute is 16 times the background plus the foreground, with 8 for bold and 128 for
  // blinking. ANSI numbers red 1 and blue 4, the console the other way round, so 1;31 is 4 + 8 =
  // 12 and 36;45 is 16 * 5 + 3 = 83.
  struct Case {
    std::string codes;  // parameter strings of successive "m" codes
    std::uint8_t attr;
    bool bold, blink;
  } cases[] = {
      {"0;1;34;44", 16 * 1 + 1 + 8, true, false},
      {"5", 128 + 7, false, true},
      {"", 7, false, false},
      {"1;31", 12, true, false},
      {"1;31m\x1b[32", 10, true, false},  // bold stays for the next colour
      {"1;31m\x1b[", 7, false, false},    // ESC [ m resets
      {"1m\x1b[44", 16 + 15, true, false},       // the bold bit is not a foreground
      {"5m\x1b[1", 128 + 15, true, true},        // nor is the blink bit a background
      {";1", 15, true, false},            // the empty first part is 0
      {"1;", 7, false, false},            // the empty last part is 0
      {"7", 0x70, false, false},
      {"8", 0, false, false},
      {"4", 4, false, false},
      {"36;45", 16 * 5 + 3, false, false},
      {"37;40;1;5", 128 + 15, true, true},
      {"5m\x1b[0", 7, false, false},
      {"300", 16 * 1 + 7, false, false},  // 300 is 44 modulo 256
      {"2;3;38;39;48;99", 7, false, false},
      {"3x;1", 15, true, false},          // "3x" reads as 0
  };
  Start(kModeAnsi);
  for (const Case& c : cases) {
    Fresh();
    // The "m" added here closes the last code of each case, which is why the table's strings stop
    // short of it. The X shows that the colour reaches the cell and not just the console's current
    // attribute.
    AnsiWriteLn(door, Esc(c.codes) + "mX", 0);
    const std::string why = "codes " + c.codes;
    EXPECT_EQ(door.console.Cell(1, 1).ch, 'X') << why;
    EXPECT_EQ(door.console.Cell(1, 1).attr, c.attr) << why;
    EXPECT_EQ(door.console.Attr(), c.attr) << why;
    EXPECT_EQ(door.Output.Screen.BoldOn, c.bold) << why;
    EXPECT_EQ(door.Output.Screen.BlinkOn, c.blink) << why;
  }
}

TEST_F(Renderer, ColourBuildsOnTheLocalAttribute) {
  Start(kModeAnsi);
  // Yellow is bright, but that bit came from the door and not from a bold code, so ESC [32m
  // replaces the whole foreground: 14 becomes 2 and the red background stays.
  door.console.SetAttr(16 * 4 + 14);  // yellow on red, set by the door
  AnsiWriteLn(door, Esc("32m"), 0);
  EXPECT_EQ(door.console.Attr(), 16 * 4 + 2);
  // The bold bit that the renderer added is taken off before a new colour.
  AnsiWriteLn(door, Esc("1m") + Esc("37m"), 0);
  // Bold first turns 2 into 10. For 37 the added 8 is taken off, the foreground becomes 7, and
  // since bold is still on the 8 is added again: 15.
  EXPECT_EQ(door.console.Attr(), 16 * 4 + 15);
}

TEST(MoveCursor, DirectionsAndTheBadOne) {
  DoorHarness h;
  DoorInfo& door = h.door;
  h.StartLocal(kModeAnsi);
  // A count of 0 moves nothing here, whereas ESC [0A in a text is one step; that rule belongs to
  // the reading of the codes. Counts that are too large stop at the window's edge, so 'd' with 255
  // ends in row 25.
  struct Case {
    char direction;
    std::uint8_t count;
    At to;
  } cases[] = {
      {'U', 3, {40, 9}},  {'u', 200, {40, 1}}, {'D', 3, {40, 15}}, {'d', 255, {40, 25}},
      {'L', 39, {1, 12}}, {'l', 90, {1, 12}},  {'R', 40, {80, 12}}, {'r', 0, {40, 12}},
  };
  for (const Case& c : cases) {
    door.console.GotoXY(40, 12);
    EXPECT_EQ(MoveCursor(door, c.count, c.direction), kResultDone);
    ExpectCursor(door.console, c.to, std::string(1, c.direction) + std::to_string(c.count));
  }
  door.console.GotoXY(40, 12);
  // An unknown letter is reported and the cursor is left alone.
  EXPECT_EQ(MoveCursor(door, 1, 'X'), kResultBadDirection);
  ExpectCursor(door.console, {40, 12}, "bad direction");
}

// --- AVATAR ------------------------------------------------------------------

TEST_F(Renderer, AvatarCodes) {
  // After the byte 22, 1 sets the attribute, 2 turns on blinking, 3 to 6 move up, down, left and
  // right, 7 clears to the end of the row, and 8 takes a row and a column as plain bytes. 25 takes
  // a byte and a count. So "abc", two steps left and a clear leave "a" with the cursor in column
  // 2.
  struct Case {
    At from;
    std::string text;
    At to;
    std::string row;  // the text of the row the cursor starts on
    std::uint8_t attr;
  } cases[] = {
      {{1, 1}, Bytes({22, 8, 5, 20}), {20, 5}, "", 7},
      {{1, 1}, Bytes({22, 8, 0, 20}), {1, 1}, "", 7},
      {{1, 1}, Bytes({22, 8, 26, 20}), {1, 1}, "", 7},
      {{1, 1}, Bytes({25, '-', 10}), {11, 1}, "----------", 7},
      {{1, 1}, Bytes({25, '-', 0, 'x'}), {2, 1}, "x", 7},
      {{1, 1}, Bytes({25, 22, 2}), {3, 1}, "\x16\x16", 7},   // repeated bytes are glyphs
      {{1, 1}, Bytes({22, 1, 0x1e, 'x'}), {2, 1}, "x", 0x1e},
      {{1, 1}, Bytes({22, 2}), {1, 1}, "", 128 + 7},
      {{5, 10}, Bytes({22, 3, 22, 3}), {5, 8}, "", 7},
      {{5, 1}, Bytes({22, 3}), {5, 1}, "", 7},
      {{5, 10}, Bytes({22, 4}), {5, 11}, "", 7},
      {{5, 10}, Bytes({22, 5}), {4, 10}, "", 7},
      {{80, 10}, Bytes({22, 6}), {80, 10}, "", 7},
      {{1, 1}, Bytes({'a', 'b', 'c', 22, 5, 22, 5, 22, 7}), {2, 1}, "a", 7},
      {{1, 1}, Bytes({22, 9}), {3, 1}, "\x16\x09", 7},        // unknown command: shown
      {{1, 1}, Bytes({22, 0, 'z'}), {4, 1}, std::string("\x16\0z", 3), 7},
      {{1, 1}, Bytes({22, 22, 'z'}), {4, 1}, "\x16\x16z", 7},
      {{1, 1}, Bytes({'a', 22}), {2, 1}, "a", 7},             // cut-off codes: ignored
      {{1, 1}, Bytes({'a', 22, 1}), {2, 1}, "a", 7},
      {{1, 1}, Bytes({'a', 22, 8, 5}), {2, 1}, "a", 7},
      {{1, 1}, Bytes({'a', 25}), {2, 1}, "a", 7},
      {{1, 1}, Bytes({'a', 25, 'x'}), {2, 1}, "a", 7},
      {{1, 1}, Bytes({27, '[', '2', 'J'}), {5, 1}, "\x1b[2J", 7},  // ANSI means nothing here
  };
  Start(kModeAvatar);
  for (const Case& c : cases) {
    Fresh();
    door.console.GotoXY(c.from.x, c.from.y);
    AvatarWriteLn(door, c.text, 0);
    // The texts hold control bytes, so a case is named by its length and first byte instead of
    // being printed.
    const std::string why = "case starting " + std::to_string(c.text.size()) + " bytes, byte " +
                            std::to_string(static_cast<unsigned char>(c.text[0]));
    ExpectCursor(door.console, c.to, why);
    EXPECT_EQ(h.Row(c.from.y), c.row) << why;
    EXPECT_EQ(door.console.Attr(), c.attr) << why;
  }
}

TEST_F(Renderer, AvatarClearAndBlink) {
  Start(kModeAvatar);
  AvatarWriteLn(door, "junk\x0cX", 0);
  // The form feed clears, goes home and changes the attribute to 3; the cell beside the X has it
  // too, so the attribute must be set before the clearing.
  EXPECT_EQ(h.Row(1), "X");
  EXPECT_EQ(door.console.Cell(1, 1).attr, 3);
  EXPECT_EQ(door.console.Cell(2, 1).attr, 3);  // cleared in the new attribute

  Fresh();
  // The blink bit (0x80) is already set. It must be set again and not added, since 0x8f + 0x80
  // would not fit in a byte.
  door.console.SetAttr(0x8f);
  AvatarWriteLn(door, Bytes({22, 2}), 0);
  EXPECT_EQ(door.console.Attr(), 0x8f);  // already blinking
  EXPECT_TRUE(door.Output.Screen.BlinkOn);
}

// --- Any bytes at all ----------------------------------------------------------

// Bytes drawn mostly from those that start, continue or end a code.
std::string RandomText(std::mt19937& rng) {
  // Holds no zero byte; zeros come only from the one pick in four that takes any byte at all. The
  // other three pick from here, because evenly random bytes would seldom form a code.
  static const std::string kHot =
      "\x1b[;0123456789ABCDHJKfmsu\x16\x19\x0c\r\n\b\x07\x01\x02\x03\x04\x05\x06\x08";
  std::uniform_int_distribution<int> length(0, 300), byte(0, 255), pick(0, 3);
  // Lengths run from 0 to 300, so empty texts and texts beyond the cut at 255 both turn up.
  std::string s(static_cast<std::size_t>(length(rng)), ' ');
  for (char& c : s)
    c = static_cast<char>(pick(rng) == 0 ? byte(rng) : kHot[static_cast<std::size_t>(byte(rng)) % kHot.size()]);
  return s;
}

TEST_F(Renderer, RandomBytesKeepTheCursorOnScreen) {
  for (std::uint8_t mode : {kModeAnsi, kModeAvatar}) {
    DoorHarness call;
    DoorInfo& shown = call.door;
    call.StartRemote(mode);
    // A fixed seed for each mode repeats the same texts in every run of a build, so the round
    // named in a failure can be found again. The call is not reset between rounds: colours, cursor
    // and saved position carry over from one text to the next.
    std::mt19937 rng(20240601u + mode);
    for (int i = 0; i < 3000; ++i) {
      const std::string text = RandomText(rng);
      // -1 is included to show that a negative number of line ends counts as none.
      std::uniform_int_distribution<int> ends(-1, 2);
      const int line_ends = ends(rng);
      if (mode == kModeAnsi) AnsiWriteLn(shown, text, line_ends);
      else AvatarWriteLn(shown, text, line_ends);
      ASSERT_GE(shown.console.WhereX(), 1) << "mode " << int(mode) << " round " << i;
      ASSERT_LE(shown.console.WhereX(), kScreenCols) << "mode " << int(mode) << " round " << i;
      ASSERT_GE(shown.console.WhereY(), 1) << "mode " << int(mode) << " round " << i;
      ASSERT_LE(shown.console.WhereY(), kScreenRows) << "mode " << int(mode) << " round " << i;
      // The caller gets at most 255 bytes of text, and two more for each line end, which the cut
      // does not touch. Reading the bytes also empties them for the next round. The asserts stop
      // at the first bad round.
      const std::size_t sent = text.size() < 255 ? text.size() : 255;
      ASSERT_EQ(call.CallerReceived().size(), sent + 2 * static_cast<std::size_t>(line_ends > 0 ? line_ends : 0))
          << "mode " << int(mode) << " round " << i;
    }
  }
}

}  // namespace

namespace {

// Another program's use: a console and a terminal state of its own, and
// nothing of the door set up.
TEST(LocalRenderer, DrawsIntoItsOwnConsoleAndStateAlone) {
  OwnHost own;
  Console door_console;
  DoorInfo door(own.line, door_console, own.keyboard, own.host);
  // A copy taken before any drawing, to compare with at the end.
  const ScreenState door_screen = door.Output.Screen;
  Console console;
  ScreenState screen;
  LocalRenderer renderer(console, screen);
  // "Hi" leaves the cursor in column 3, which is saved; after the x at 5,5 it is restored and "!"
  // lands there, giving "Hi!". The cursor is then in column 4, where the AVATAR text further down
  // draws its A.
  const std::string ansi = Esc("1;31m") + "Hi" + Esc("s") + Esc("5;5H") + "x" + Esc("u") + "!";
  renderer.DrawAnsi(ansi.data(), ansi.size());
  EXPECT_EQ(console.RowBytes(1).substr(0, 3), "Hi!");
  EXPECT_EQ(console.Cell(1, 1).attr, 12);  // bold red
  EXPECT_EQ(console.Cell(5, 5).ch, 'x');
  EXPECT_TRUE(screen.BoldOn);
  EXPECT_EQ(screen.SavedCursorX, 3);
  const std::string avatar = Bytes({22, 1, 0x1E}) + "A";
  renderer.DrawAvatar(avatar.data(), avatar.size());
  EXPECT_EQ(console.Cell(4, 1).attr, 0x1E);
  EXPECT_FALSE(renderer.Move(1, 'X'));
  // Plain text as a door draws it: its bells rung only when asked for.
  for (bool bells : {false, true}) {
    console.Reset();
    const unsigned rung = console.BellCount();
    // The bell byte takes no column in either case, so "a" and "b" stand side by side; the flag
    // decides only whether it is rung. The last argument is the number of line ends, which moves
    // the cursor to row 2.
    DrawLocally(renderer, bells, kModePlain, "a\ab", 3, 1);
    EXPECT_EQ(console.RowBytes(1).substr(0, 3), "ab ") << bells;
    EXPECT_EQ(console.BellCount() - rung, bells ? 1u : 0u);
    EXPECT_EQ(console.WhereY(), 2) << "the line end";
  }
  // RowBytes keeps the trailing blanks, so an untouched row is a full width of spaces. Rows 1 and
  // 5 are the ones drawn on in the other console.
  EXPECT_EQ(door.console.RowBytes(1), std::string(kScreenCols, ' ')) << "the sysop's console is left alone";
  EXPECT_EQ(door.console.RowBytes(5), std::string(kScreenCols, ' '));
  EXPECT_EQ(door.Output.Screen.BoldOn, door_screen.BoldOn);
  EXPECT_EQ(door.Output.Screen.SavedCursorX, door_screen.SavedCursorX);
}

}  // namespace
