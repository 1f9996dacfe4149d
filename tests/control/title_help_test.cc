// The title screen (ANSI and plain), the sysop's bar under it, and the help
// command with its log lines.
//
// The ANSI title was checked by eye as a caller sees it: the door run with a
// tmux pane as the caller's terminal (CP437 shown as UTF-8), and the caller's
// bytes rendered by ansilove; the local screen was compared with both. The
// checks below hold the layout that was seen: the frame's corners in columns
// 2 and 79 of rows 3 and 14, the logo's lines from their indents, the
// subtitles centred, and nothing on the screen but the art and the texts.
#include <gtest/gtest.h>

#include <string>

#include "bulletin/activity_log.h"
#include "console/console.h"
#include "control/door_call.h"
#include "control/program_flow.h"
#include "control/title_help.h"
#include "door/display/colour_codes.h"
#include "door/info/door_info.h"
#include "util/credits.h"

namespace {

// CP437 line-drawing bytes. The console's rows and the caller's stream are compared byte for byte,
// so the expected texts are built from these and not from UTF-8 characters.
const std::string kRule = "\xC4";
const std::string kBar = "\xB3";

std::string Rules(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += kRule;
  return s;
}

// Needed for expected texts that end in a blank, such as the help prompt, because Row() gives a
// row without its trailing blanks: an empty row compares equal to "".
std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Columns count from 1, so 0 is free to mean a blank row. A wrong 0 would then fail against the
// expected column and not pass as the left edge.
int FirstColumn(const Console& console, int row) {
  for (int col = 1; col <= 80; ++col)
    if (console.Cell(col, row).ch != ' ') return col;
  return 0;
}

// Takes an unsigned char because the block and shade bytes lie above 0x7F: as a negative plain
// char, 0xDB would match none of the case labels.
bool IsArt(unsigned char c) {
  switch (c) {
    case ' ': case 0xDB: case 0xDC: case 0xDF: case 0xDD: case 0xDE: case 0xB0: case 0xB1: case 0xB2:
      return true;
    default: return false;
  }
}

// Each piece found in text after the one before it.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& pieces) {
  // The search starts again just behind the piece found, so pieces cannot overlap and a repeated
  // piece needs a second occurrence. Other text may stand between them. ASSERT_NE leaves only this
  // helper at the first missing piece; the calling test goes on.
  std::size_t at = 0;
  for (const std::string& piece : pieces) {
    const std::size_t found = text.find(piece, at);
    ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << piece;
    at = found + piece.size();
  }
}

class Title : public DoorCall {
 protected:
  // The title as the door shows it after the opening screen and the
  // detection: white text on the local side, light cyan the last colour sent.
  std::string Show(std::uint8_t graphics, const std::string& key = "k") {
    Start(graphics);
    door().door.Caller.Location = "Springfield, Il";
    door().door.Caller.SecurityLevel = 100;
    // The local attribute (15) and the caller's colour (11) differ on purpose, and SetColor comes
    // second: where it reaches the local console 11 wins, otherwise 15 stays. The plain title test
    // tells plain from AVATAR callers by this. Mark() follows both, so the colour code sent here
    // is not part of the text returned.
    door().door.console.SetAttr(15);
    SetColor(door().door, 11);
    Mark();
    caller().When("cOnTinUe ", key);
    // Returns() is false when the door ends instead of coming back, so the key has to leave the
    // lambda through the member. The reply to the prompt is arranged before this call because
    // TitleScreen does not come back without a key.
    EXPECT_TRUE(Returns([this] { title_key = TitleScreen(door().door); }));
    return SinceMark();
  }

  char title_key = '\0';  // the key that ended the title screen
};

TEST_F(Title, AnsiTitleReachesTheCallerWhole) {
  const std::string got = Show(kModeAnsi);
  // rfind with position 0 can match only at the start, so this checks a prefix: nothing may be
  // sent ahead of the clear. After the home code two line ends lead to row 3, and one blank puts
  // the corner in column 2.
  EXPECT_EQ(got.rfind("\x1b[2J\x1b[H\r\n\r\n\x1b[0;1m\x1b[0;1m \x1b[0;1;34m\xDA", 0), 0u) << got.substr(0, 40);
  // Cursor up followed by a line end comes back to column 1 of the same row, and 57 steps right
  // then lead to column 58, from where the frame's top line goes on to its right corner.
  std::vector<std::string> order = {"\x1b[A\r\n\x1b[57C", "\xBF\r\n"};
  // Each indent is a cursor move and not blanks, so the column reached is one more: 19 gives
  // column 20 and 10 gives column 11. The eighth logo line, also at 10, is part of the piece added
  // next. The local test expects the same columns in its starts table.
  for (int indent : {19, 17, 15, 13, 12, 11, 10}) order.push_back("\r\n\x1b[" + std::to_string(indent) + "C");
  order.push_back("   \x1b[0mv\x1b[0;1m1\x1b[0m.\x1b[0;1m02\r\n\x1b[10C");
  // The subtitle's own colour, although the last one sent before the logo
  // was light cyan too: the logo's colours were taken into account.
  order.push_back("\r\n\x1b[1;36;40;5m" + Centred("Multi-Line Aware!") + "\r\n\x1b[0;0;34;40m \x1b[0;1;34m\xC0");
  order.push_back("\x1b[A\r\n\x1b[63C");
  order.push_back("\xD9\x1b[0m\r\n\x1b[1;30;40m" +
                  Centred(std::string("Crierwall Door for RemoteAccess 2.xx  ") + kCreditLine) + "\r\n\r\n\r\n");
  order.push_back("\x1b[0;40m" + std::string(24, ' ') + "[ \x1b[1;37;40mPrEsS aNy kEY tO cOnTinUe \x1b[0;40m]" +
                  "\x1b[1;30;40m: ");
  ExpectInOrder(got, order);
  EXPECT_EQ(title_key, 'k');
}

TEST_F(Title, AnsiTitleOnTheLocalScreen) {
  Show(kModeAnsi);
  // One blank, the corner, 76 rules and the other corner make 79 characters, which puts the
  // corners in columns 2 and 79.
  EXPECT_EQ(door().Row(3), " \xDA" + Rules(76) + "\xBF");
  EXPECT_EQ(door().Row(14), " \xC0" + Rules(76) + "\xD9");
  // 9 is blue (1) with the bold bit (8), the local form of the 0;1;34 sent to the caller.
  EXPECT_EQ(door().console.Cell(2, 3).attr, 9);
  const int starts[] = {20, 18, 16, 14, 13, 12, 11, 11};
  for (int line = 0; line < 8; ++line) {
    const int row = 5 + line;
    EXPECT_EQ(FirstColumn(door().console, row), starts[line]) << row;
    // Row 11 is the seventh logo line and carries the version behind the art, so only its first 63
    // columns must be art. The rest is compared as text after the loop.
    const std::string text = row == 11 ? door().Row(row).substr(0, 63) : door().Row(row);
    for (unsigned char c : text) ASSERT_TRUE(IsArt(c)) << "row " << row << ": " << int(c);
  }
  EXPECT_EQ(door().Row(11).substr(63), "   v1.02");
  // Bright filling on blue in the upper half, dark below, strokes blue.
  for (int row = 6; row <= 11; ++row)
    for (int col = 1; col <= 80; ++col) {
      // The high digit of the attribute is the background and the low one the foreground: 0x19 is
      // light blue on blue, 0x01 blue on black. Rows 6 to 8 count as the upper half. Half blocks
      // are not checked for colour.
      const ConsoleCellValue c = door().console.Cell(col, row);
      if (c.ch >= 0xB0 && c.ch <= 0xB2) {
        ASSERT_EQ(c.attr, row <= 8 ? 0x19 : 0x01) << col << "," << row;
      } else if (c.ch == 0xDB) {
        ASSERT_EQ(c.attr, 0x01) << col << "," << row;
      }
    }
  EXPECT_EQ(door().Row(13), Centred("Multi-Line Aware!"));
  // 139 is 128 for blinking, 8 for bold and 3 for cyan, matching the 1;36;40;5 sent to the caller.
  // The cell is looked up through FirstColumn because the centring blanks come first.
  EXPECT_EQ(door().console.Cell(FirstColumn(door().console, 13), 13).attr, 139);
  EXPECT_EQ(door().Row(15), Centred(std::string("Crierwall Door for RemoteAccess 2.xx  ") + kCreditLine));
  EXPECT_EQ(door().console.Cell(FirstColumn(door().console, 15), 15).attr, 8);
  // 24 blanks and the 31 characters of the prompt make 55; whatever stands behind the prompt is
  // left out of the comparison.
  EXPECT_EQ(door().Row(18).substr(0, 55), std::string(24, ' ') + "[ PrEsS aNy kEY tO cOnTinUe ]: ");
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(door().Row(row).find('\x1b'), std::string::npos) << "a code shown as text on row " << row;
}

TEST_F(Title, BarStaysOnRow25AndTheWindowIsRows1To24) {
  Show(kModeAnsi);
  EXPECT_EQ(door().Row(25),
            kBar + " John Smith of Springfield, Il " + kBar + " ANSi " + kBar + " Sec: 100 " + kBar + " 2400 Bps " + kBar);
  int left, top, right, bottom;
  door().door.console.GetWindow(&left, &top, &right, &bottom);
  EXPECT_EQ(top, 1);
  EXPECT_EQ(bottom, 24);
  // A clear works inside the window, and the window ends at row 24, so the bar must outlast it. A
  // window of 25 rows would let every later clear or scroll take the bar along.
  ClearScreen(door().door);
  EXPECT_NE(door().Row(25), "");
}

TEST_F(Title, PlainTitleForPlainAndAvatarCallers) {
  for (std::uint8_t mode : {kModePlain, kModeAvatar}) {
    const std::string got = Show(mode);
    EXPECT_EQ(got.find('\x1b'), std::string::npos) << int(mode);
    // The rule fills all 80 columns, so the cursor has already wrapped to row 2 when the line end
    // moves it to row 3. That is why the logo is looked for from row 3 on, and the 21 blanks put
    // its first stroke in column 22.
    const std::string rule = Rules(80) + "\r\n";
    ExpectInOrder(got, {"\x0c" + rule + std::string(21, ' ') + "\xDA",
                        "\r\n\r\n" + std::string(19, ' ') + "C R I E R W A L L\r\n\r\n" + std::string(24, ' ') +
                            kCreditLine + "\r\n\r\n" + std::string(32, ' ') + kCreditSecond + "\r\n\r\n" + rule +
                            "\r\n",
                        "PrEsS aNy kEY tO cOnTinUe "});
    // Five logo lines of strokes, each from column 22.
    for (int row = 3; row <= 7; ++row) {
      EXPECT_EQ(FirstColumn(door().console, row), 22) << row;
      for (unsigned char c : door().Row(row)) ASSERT_TRUE(c == ' ' || c == 0xDA || c == 0xC4) << row;
      // In the colour last set locally: never black on black.
      EXPECT_EQ(door().console.Cell(22, row).attr, mode == kModePlain ? 15 : 11) << row;
    }
    // AVATAR callers get the same label as plain ones, and unlike " ANSi " it has no blank before
    // the bar.
    EXPECT_NE(door().Row(25).find(" ASCii" + kBar + " Sec: "), std::string::npos) << int(mode);
  }
}

TEST_F(Title, KeyIsTakenAsTypedAndTypeAheadIsDropped) {
  Start(kModeAnsi);
  // Typed before the title is up, so this key must be thrown away; if it were kept, the title
  // would end at once with 'z' and not with 'q'. The lower-case results also show that the key is
  // not changed to a capital.
  caller().Types("z");
  caller().When("cOnTinUe ", "q");
  ASSERT_TRUE(Returns([this] { title_key = TitleScreen(door().door); }));
  EXPECT_EQ(title_key, 'q');

  Start(kModePlain);
  // The second half answers from the sysop's keyboard, in a new call, to show that a local key
  // ends the title just as the caller's does.
  caller().WhenLocal("cOnTinUe ", "w");
  ASSERT_TRUE(Returns([this] { title_key = TitleScreen(door().door); }));
  EXPECT_EQ(title_key, 'w');
}

TEST_F(Title, NobodyAtTheTitleRunsIntoTheInactivityTimeOut) {
  Start(kModeAnsi);
  // With no key arranged the door itself ends the call, so TitleScreen never comes back; the exit
  // code is 0 because a timeout is an ordinary end.
  EXPECT_FALSE(Returns([this] { TitleScreen(door().door); }));
  EXPECT_EQ(exit_code, 0);
  EXPECT_NE(SinceMark().find("Keyboard inactivity timeout!"), std::string::npos);
}

// --- The sysop's bar ------------------------------------------------------------

struct BarCase {
  const char* name;
  std::uint8_t graphics;
  std::int32_t speed;
  std::string user, location;
  std::string row25;
};

// Shown by name in the test's listing, not as bytes.
void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }

class SysopBar : public ::testing::TestWithParam<BarCase> {};

TEST_P(SysopBar, TextOnRow25) {
  const BarCase& c = GetParam();
  DoorHarness h;
  h.door.Caller.GraphicsMode = c.graphics;
  h.door.Call.BaudRate = c.speed;
  h.door.Caller.UserName = c.user;
  h.door.Caller.Location = c.location;
  h.door.Caller.SecurityLevel = 20;
  // Row 24 is checked to be empty afterwards, so the screen has to start out blank.
  h.door.console.Reset();
  LocalStatusBar(h.door);
  EXPECT_EQ(h.Row(25), c.row25);
  EXPECT_EQ(h.Row(24), "") << "the wrapped end of a long bar is lost";
}

// The lengths are chosen so that the bar passes the screen's edge: name in columns 3 to 37, town
// in 42 to 71, a bar in 73, " ANSi " in 74 to 79 and the next bar in 80. The security level and
// speed fall outside and must not wrap or scroll.
const std::string kName35 = "Bartholomew Maximilian Fitzgeraldso";
const std::string kTown30 = "Llanfairpwllgwyngyllgogerychwy";

INSTANTIATE_TEST_SUITE_P(
    Bars, SysopBar,
    ::testing::Values(
        BarCase{"ansi", kModeAnsi, 2400, "John Smith", "Springfield",
                kBar + " John Smith of Springfield " + kBar + " ANSi " + kBar + " Sec: 20 " + kBar + " 2400 Bps " + kBar},
        BarCase{"plain", kModePlain, 9600, "John Smith", "Springfield",
                kBar + " John Smith of Springfield " + kBar + " ASCii" + kBar + " Sec: 20 " + kBar + " 9600 Bps " + kBar},
        BarCase{"avatar", kModeAvatar, 2400, "John Smith", "", kBar + " John Smith of  " + kBar + " ASCii" + kBar +
                                                                    " Sec: 20 " + kBar + " 2400 Bps " + kBar},
        BarCase{"local_call", kModeAnsi, 0, "John Smith", "Springfield",
                kBar + " John Smith of Springfield " + kBar + " ANSi " + kBar + " Sec: 20 " + kBar + " 0 Bps " + kBar},
        BarCase{"only_80_columns_seen", kModeAnsi, 19200, kName35, kTown30,
                (kBar + " " + kName35 + " of " + kTown30 + " " + kBar + " ANSi " + kBar + " Sec").substr(0, 80)}),
    [](const ::testing::TestParamInfo<BarCase>& param) { return std::string(param.param.name); });

TEST(LocalStatusBar, ColoursOnBlueAndTheScreenMovedDown) {
  DoorHarness h;
  h.door.Caller.GraphicsMode = kModeAnsi;
  h.door.Call.BaudRate = 2400;
  h.door.Caller.UserName = "Jo";
  h.door.Caller.Location = "Ely";
  h.door.Caller.SecurityLevel = 5;
  h.door.console.Reset();
  // Two markers show how far the screen moves: 'M' must go from row 5 to row 7, while 'L' in row
  // 24 must drop out, since it has no room two rows further down.
  h.door.console.PutCell(1, 5, 'M', 7);
  h.door.console.PutCell(1, 24, 'L', 7);
  // Yellow on red, unlike any colour of the bar. Afterwards the foreground 14 must be back but on
  // black, which gives 0x0E and not 0x4E.
  h.door.console.SetAttr(0x4E);
  LocalStatusBar(h.door);
  // "│ Jo of Ely │ ANSi │ Sec: 5 │ 2400 Bps │"
  const int expected[] = {0x10, 0x10, 0x1F, 0x1F, 0x1F, 0x13, 0x13, 0x13, 0x1B, 0x1B, 0x1B, 0x10, 0x10, 0x10,
                          0x1D, 0x1D, 0x1D, 0x1D, 0x1D, 0x10, 0x10, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1B,
                          0x10, 0x10, 0x10, 0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x10, 0x10, 0x10};
  // The table counts from 0 and the columns from 1. The text takes 40 columns; the 41st entry is a
  // blank still in the bar's last colour, and from column 42 on the row is filled with 0x1F. The
  // high digit 1 throughout is the blue background.
  for (int col = 1; col <= 41; ++col) EXPECT_EQ(h.console.Cell(col, 25).attr, expected[col - 1]) << col;
  for (int col = 42; col <= 80; ++col) ASSERT_EQ(h.console.Cell(col, 25).attr, 0x1F) << col;
  EXPECT_EQ(h.console.Cell(1, 7).ch, 'M');
  EXPECT_EQ(h.Row(1), "");
  EXPECT_EQ(h.Row(2), "");
  EXPECT_EQ(h.Row(24), "");
  // Back on black, in the foreground in force before the bar.
  EXPECT_EQ(h.door.console.Attr(), 0x0E);
}

// --- Help ---------------------------------------------------------------------------

class Help : public DoorCall {
 protected:
  // The log belongs to the base class, so it already exists when this constructor opens it, and it
  // is closed before the base is torn down.
  Help() { log.OpenLog(); }
  ~Help() override { log.CloseLog(); }

  // ShowHelp for a caller of the given kind, who presses key at its prompt;
  // what the caller received.
  std::string Show(std::uint8_t graphics, const std::string& key = "x") {
    Start(graphics);
    // Sets white before Mark(), so that this code stays out of the returned text and the prompt
    // that follows a missing help file needs only the background code.
    SetColor(door().door, 15);
    Mark();
    caller().When("[ Press Any Key ]: ", key);
    EXPECT_TRUE(Returns([this] { ShowHelp(door().door, log); }));
    return SinceMark();
  }

  // Takes what stands between the last two line ends. For "a\r\nbc\r\n" end is 5 and start is 1,
  // so two bytes from position 3 are returned: "bc". The log must therefore hold at least one line
  // end before the last line.
  std::string LastLogLine() {
    const std::string text = FileText("OYEZ.LOG");
    const std::size_t end = text.rfind("\r\n");
    const std::size_t start = text.rfind("\r\n", end - 1);
    return text.substr(start + 2, end - start - 2);
  }

  const std::string prompt_ = Centred("[ Press Any Key ]: ");
};

TEST_F(Help, MissingHelpShowsTheNoticeAndLogsIt) {
  const std::string got = Show(kModeAnsi);
  ExpectInOrder(got, {"\x1b[2J\x1b[H", "\x1b[2J\x1b[H\x1b[40m" + Centred("HelpFiles are Missing! /*/ Help Is Not Available..") +
                                     "\r\n" + Centred("Please Inform Your SysOp!") + "\r\n\r\n\x1b[40m" + prompt_});
  EXPECT_EQ(LastLogLine(), "09:05a - OYEZHELP.ANS/.ASC are Missing!!");
  EXPECT_EQ(door().Row(1), Centred("HelpFiles are Missing! /*/ Help Is Not Available.."));
  EXPECT_EQ(door().Row(2), Centred("Please Inform Your SysOp!"));
  // Two line ends follow the second notice line in row 2, so row 3 stays empty and the prompt
  // stands in row 4.
  EXPECT_EQ(door().Row(4), TrimRight(prompt_));
}

TEST_F(Help, MsgFormAloneIsShownToEveryCaller) {
  dir.Write("OYEZHELP.MSG", "Read the message with R.\r\n");
  for (std::uint8_t mode : {kModePlain, kModeAnsi, kModeAvatar}) {
    const std::string got = Show(mode);
    EXPECT_NE(got.find("Read the message with R.\r\n"), std::string::npos) << int(mode);
    EXPECT_EQ(got.find("Missing"), std::string::npos) << int(mode);
    EXPECT_EQ(LastLogLine(), "09:05a - John Smith Viewed the HelpFile..") << int(mode);
  }
}

TEST_F(Help, PromptKeepsItsColourAfterAColouredHelpFile) {
  dir.Write("OYEZHELP.ANS", "\x1b[0;1;31mRed help\r\n");
  const std::string got = Show(kModeAnsi);
  // The file's bytes leave the caller's terminal in red, so the prompt has to send its full colour
  // again. In the missing-file case, where white was still in force, the background code alone is
  // enough.
  EXPECT_NE(got.find("\x1b[0;1;31mRed help\r\n\r\n\x1b[1;37;40m" + prompt_), std::string::npos) << got;
  EXPECT_EQ(LastLogLine(), "09:05a - John Smith Viewed the HelpFile..");
}

TEST_F(Help, UnknownTerminalKindShowsNothingAndCountsAsViewed) {
  dir.Write("OYEZHELP.ASC", "help\r\n");
  // 3 is none of the three known modes. The help file exists, so this is not the missing case: no
  // text goes out, yet the log line is the one for a help file that was viewed.
  const std::string got = Show(3);
  EXPECT_EQ(got.find("help\r\n"), std::string::npos);
  EXPECT_EQ(LastLogLine(), "09:05a - John Smith Viewed the HelpFile..");
}

TEST_F(Help, QAtTheHelpPromptGoesBackToTheMenu) {
  Start(kModeAnsi);
  caller().When("[ Press Any Key ]: ", "Q");
  ASSERT_TRUE(Returns([this] { ShowHelp(door().door, log); }));

  Start(kModeAnsi);
  // Three steps: '?' opens the help, the first Q ends only its prompt, and the second Q leaves the
  // menu. If the first Q went through to the menu, the last step would be left over and "Your
  // Command" would appear once and not twice.
  caller().When("Your Command", "?").When("[ Press Any Key ]: ", "Q").When("Your Command", "Q");
  ASSERT_TRUE(MenuReturns());
  EXPECT_EQ(caller().StepsLeft(), 0u);
  EXPECT_EQ(Count(SinceMark(), "Your Command"), 2);
}

}  // namespace
