// The options menu: the built-in screens byte for byte, the prompt, the
// sysop's own menu file, and the loop's dispatch of the keys.
//
// The golden files under golden/ hold what BuiltInMenu sends for a caller of
// "Crier's Corner". They were generated once by running this test with
// OYEZ_UPDATE_GOLDEN=1 and checked by eye: the ANSI one through a small
// terminal emulator that printed, per screen row, the text and its colour
// runs (ruler runs 1,3,4,10,20,16,1,1,1,2,3,12,3,1,2 and 2,11,4,3,1,1,4,31,7,
// 1,10,2,3 alternating blue and light blue from blue, the title bar white on
// blue over all 80 columns on rows 5 and 16, the heading at column 10 of row
// 8, the command lines at column 25 of rows 10 to 13 with light-cyan dots,
// light-grey capitals and white lower case, the two banners on rows 4-6 and
// 15-17, one empty row before the credit line); the plain one line by line
// (79-character rulers, 15 blanks before the title, 11 before each command).
// The local console is checked against the same layout below.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "control/door_call.h"
#include "control/program_flow.h"
#include "door/info/door_info.h"
#include "util/credits.h"

namespace {

const char* const kBbs = "Crier's Corner";

std::string GoldenPath(const std::string& name) {
  const char* source = std::getenv("OYEZ_SOURCE");
  const std::filesystem::path root = source != nullptr
                                         ? std::filesystem::path(source) / "tests" / "control"
                                         : std::filesystem::path(__FILE__).parent_path();
  return (root / "golden" / name).string();
}

// Compares with the golden file, or rewrites it when asked to.
void ExpectGolden(const std::string& name, const std::string& bytes) {
  const std::string path = GoldenPath(name);
  if (std::getenv("OYEZ_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary) << bytes;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "missing golden file " << path;
  const std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, golden) << "differs from " << path;
}

std::string Golden(const std::string& name) {
  std::ifstream in(GoldenPath(name), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Avatar(int attr) { return std::string{'\x16', '\x01', static_cast<char>(attr)}; }

// What each kind of caller gets for the parts of a menu turn after the menu
// itself: the clear-screen code, the credit line's colour and the prompt.
struct ModeBytes {
  std::uint8_t mode;
  std::string clear, credit_colour, prompt;
};

const std::string kPromptText = std::string(20, ' ') + "Your Command ";

ModeBytes Bytes(std::uint8_t mode) {
  switch (mode) {
    case kModeAnsi:
      return {mode, "\x1b[2J\x1b[H", "\x1b[1;30;40m",
              "\x1b[1;37;40m" + kPromptText + "[\x1b[1;32;40mR\x1b[0;40m,\x1b[1;32;40mW\x1b[0;40m,"
              "\x1b[1;32;40mQ\x1b[0;40m,\x1b[1;32;40mL\x1b[0;40m,\x1b[1;32;40m?\x1b[1;37;40m]: "};
    case kModeAvatar:
      return {mode, "\x0c", Avatar(8),
              Avatar(15) + kPromptText + "[" + Avatar(10) + "R" + Avatar(7) + "," + Avatar(10) + "W" +
                  Avatar(7) + "," + Avatar(10) + "Q" + Avatar(7) + "," + Avatar(10) + "L" + Avatar(7) +
                  "," + Avatar(10) + "?" + Avatar(15) + "]: "};
    case kModePlain: return {mode, "\x0c", "", kPromptText + "[R,W,Q,L,?]: "};
    default: return {mode, "", "", kPromptText + "[R,W,Q,L,?]: "};
  }
}

// Everything after the menu: credit line and prompt.
std::string Footer(const ModeBytes& b) { return b.credit_colour + Centred(kCreditLine) + "\r\n" + b.prompt; }

class Menu : public DoorCall {
 protected:
  // Runs the loop with the given answers typed at successive prompts; true
  // when the loop returned (rather than the door ending).
  bool Loop(const std::vector<std::string>& answers) {
    for (const std::string& a : answers) caller().When("]: ", a);
    return MenuReturns();
  }
  // The first menu turn up to its prompt, answered with Q.
  std::string FirstTurn() {
    caller().When("]: ", "Q");
    EXPECT_TRUE(MenuReturns());
    return SinceMark();
  }
};

// --- The built-in screens --------------------------------------------------------

TEST_F(Menu, BuiltInAnsiMenuMatchesGolden) {
  Start(kModeAnsi, kBbs);
  BuiltInMenu(door().door);
  ExpectGolden("menu_ansi.bin", SinceMark());
}

TEST_F(Menu, BuiltInPlainMenuMatchesGoldenForPlainAndAvatarCallers) {
  for (std::uint8_t mode : {kModePlain, kModeAvatar}) {
    Start(mode, kBbs);
    BuiltInMenu(door().door);
    ExpectGolden("menu_plain.bin", SinceMark());
  }
}

TEST_F(Menu, AnsiLayoutOnTheLocalScreen) {
  Start(kModeAnsi, kBbs);
  BuiltInMenu(door().door);
  const std::string dot = "\xFA", rule = "\xC4", square = "\xFE";
  EXPECT_EQ(door().Row(8), std::string(9, ' ') + dot + rule + square + " Options Menu " + square +
                                     rule + dot);
  EXPECT_EQ(door().Row(10), std::string(24, ' ') + dot + "R" + dot + "ead the Current Message");
  EXPECT_EQ(door().Row(11), std::string(24, ' ') + dot + "W" + dot + "rite a New Message");
  EXPECT_EQ(door().Row(12), std::string(24, ' ') + dot + "Q" + dot + "uit to " + kBbs);
  EXPECT_EQ(door().Row(13), std::string(24, ' ') + dot + "L" + dot + "ogOff " + kBbs);
  for (int row : {4, 6, 15, 17}) EXPECT_EQ(door().Row(row), std::string(80, '\xC4')) << row;
  // Colours: the first ruler's runs, the title bar, a command line.
  std::string top;
  for (int col = 1; col <= 80; ++col) top += door().console.Cell(col, 4).attr == 1 ? 'b' : 'B';
  EXPECT_EQ(top, "b" "BBB" "bbbb" "BBBBBBBBBB" + std::string(20, 'b') + std::string(16, 'B') +
                     "b" "B" "b" "BB" "bbb" + std::string(12, 'B') + "bbb" "B" "bb");
  for (int col = 1; col <= 80; ++col) ASSERT_EQ(door().console.Cell(col, 5).attr, 0x1F) << col;
  const int line10[] = {11, 7, 11, 15, 15, 15, 15, 15, 15, 15, 15, 7};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(door().console.Cell(25 + i, 10).attr, line10[i]) << i;
  EXPECT_EQ(door().console.Cell(25 + 7 + 11, 12).attr, 11);  // the BBS name
  EXPECT_EQ(door().Row(18), "");
  EXPECT_EQ(door().door.console.CursorRow(), 19);  // where the credit line goes
}

TEST_F(Menu, EmptyBbsNameLeavesTheCommandsEndingInABlank) {
  Start(kModePlain, "");
  BuiltInMenu(door().door);
  const std::string shown = SinceMark();
  EXPECT_NE(shown.find(std::string(11, ' ') + "\xFAQ\xFAuit to \r\n"), std::string::npos);
  EXPECT_NE(shown.find(std::string(11, ' ') + "\xFAL\xFAogOff \r\n"), std::string::npos);
}

// --- A whole turn: menu, credit line, prompt -------------------------------------

TEST_F(Menu, TurnWithTheBuiltInMenu) {
  struct Case {
    std::uint8_t mode;
    const char* golden;  // "" for no menu at all
  } cases[] = {
      {kModeAnsi, "menu_ansi.bin"},
      {kModePlain, "menu_plain.bin"},
      {kModeAvatar, "menu_plain.bin"},  // no AVATAR layout of its own
      {5, ""},                          // no form of the file is tried, no menu drawn
  };
  for (const Case& c : cases) {
    Start(c.mode, kBbs);
    const ModeBytes b = Bytes(c.mode);
    const std::string menu_file = *c.golden ? Golden(c.golden) : "";
    EXPECT_EQ(FirstTurn(), b.clear + menu_file + Footer(b)) << "mode " << int(c.mode);
  }
}

TEST_F(Menu, SysopsMenuFileReplacesTheBuiltInOne) {
  struct Case {
    std::uint8_t mode;
    const char* file;
    std::string content;
  } cases[] = {
      {kModeAnsi, "OYEZMENU.ANS", "\x1b[1;33mOUR MENU\r\n\x1b[0mpick one"},
      {kModeAvatar, "OYEZMENU.AVT", "\x16\x01\x0eOUR MENU\r\npick one"},
      {kModePlain, "oyezmenu.asc", "OUR MENU\r\npick one"},
      {kModeAnsi, "OYEZMENU.ASC", "OUR MENU\r\npick one"},
  };
  for (const Case& c : cases) {
    EmptyDirectory();
    dir.Write(c.file, c.content);
    Start(c.mode, kBbs);
    const ModeBytes b = Bytes(c.mode);
    const std::string turn = FirstTurn();
    EXPECT_EQ(turn, b.clear + c.content + Footer(b)) << c.file;
    EXPECT_EQ(turn.find("Options Menu"), std::string::npos) << c.file;
    EXPECT_EQ(door().Row(1), "OUR MENU") << c.file;
  }
}

// --- The loop ----------------------------------------------------------------------

TEST_F(Menu, KeysAtThePrompt) {
  struct Case {
    std::vector<std::string> answers;  // typed at successive "]: " prompts
    int menus, logoff_questions;
  } cases[] = {
      {{"Q"}, 1, 0},
      {{"q"}, 1, 0},
      {{"x", "Q"}, 2, 0},
      {{"\r", " ", "1", "\x1b", "\x7f", "\xff", "q"}, 7, 0},  // other keys redraw
      {{"L", "n", "Q"}, 2, 1},
      {{"l", "\r", "q"}, 2, 1},
      {{"L", "x", "L", "N", "Q"}, 3, 2},
      {{"L", "q"}, 1, 1},  // "q" to the question quits without hanging up
      {{"l", "Q"}, 1, 1},
  };
  for (const Case& c : cases) {
    Start(kModeAnsi);
    std::string why = "answers:";
    for (const std::string& a : c.answers) why += " [" + a + "]";
    EXPECT_TRUE(Loop(c.answers)) << why << ": the door ended";
    EXPECT_EQ(caller().StepsLeft(), 0u) << why;
    const std::string shown = SinceMark();
    EXPECT_EQ(Count(shown, "Your Command ["), c.menus) << why;
    EXPECT_EQ(Count(shown, "Are you sure you want to LogOff?"), c.logoff_questions) << why;
    EXPECT_FALSE(caller().LineDropped()) << why;
    EXPECT_EQ(menu.key, 'Q') << why;
  }
}

TEST_F(Menu, LocalKeyboardCommandsAndCtrlBreak) {
  Start(kModeAnsi);
  caller().WhenLocal("]: ", "\x03").WhenLocal("]: ", "q");  // Ctrl-Break/Ctrl-C is a key like any other
  EXPECT_TRUE(MenuReturns());
  EXPECT_EQ(Count(SinceMark(), "Your Command ["), 2);
}

TEST_F(Menu, KeysTypedBeforeThePromptAreThrownAway) {
  Start(kModeAnsi);
  caller().Types("L");
  door().LocalTypes("L");
  caller().When("]: ", "Q");
  EXPECT_TRUE(MenuReturns());
  const std::string shown = SinceMark();
  EXPECT_EQ(Count(shown, "Your Command ["), 1);
  EXPECT_EQ(Count(shown, "LogOff?"), 0);
}

TEST_F(Menu, ConfirmedLogoffEndsTheDoorFromTheLoop) {
  Start(kModeAnsi);
  caller().When("]: ", "l").When("]: ", "y").When("LogOff: ", "x");
  EXPECT_FALSE(MenuReturns());
  EXPECT_EQ(exit_code, 0);
  EXPECT_TRUE(caller().LineDropped());
}

// The other commands run the same for a lower-case key as for its capital:
// the two calls, answered the same way, show the caller the same screens
// (until the door gives up on a caller who types nothing more).
TEST_F(Menu, LowerCaseCommandsRunAsCapitals) {
  for (const char* keys : {"wW", "rR"}) {
    std::string shown[2];
    for (int i = 0; i < 2; ++i) {
      EmptyDirectory();
      Start(kModeAnsi);
      caller().When("]: ", std::string(1, keys[i]));
      MenuReturns();
      shown[i] = SinceMark();
    }
    EXPECT_EQ(shown[0], shown[1]) << keys;
  }
}

}  // namespace
