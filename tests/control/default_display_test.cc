// The display files that ship with the door (share/), shown by the door as
// a caller gets them: the help in ANSI and in plain text, the menu in ANSI.
// Each must fit an 80 x 24 screen with the door's own prompt below it,
// scroll nothing away, and show no code as text.
//
// The files were also checked by eye: rendered by ansilove, and shown by the
// door on its local console in tmux.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "control/door_call.h"
#include "control/program_flow.h"
#include "control/title_help.h"
#include "door/display/colour_codes.h"
#include "util/credits.h"

namespace {

std::string Shipped(const std::string& name) {
  const char* source = std::getenv("OYEZ_SOURCE");
  const std::filesystem::path root = source != nullptr ? std::filesystem::path(source)
                                                       : std::filesystem::path(__FILE__).parent_path() / ".." / "..";
  std::ifstream in(root / "share" / name, std::ios::binary);
  EXPECT_TRUE(in) << "missing share/" << name;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The text of an ANSI file: its ESC [ ... codes taken out.
std::string WithoutCodes(const std::string& ansi) {
  std::string text;
  for (std::size_t i = 0; i < ansi.size(); ++i) {
    if (ansi[i] != '\x1b') {
      text += ansi[i];
      continue;
    }
    while (i + 1 < ansi.size() && !std::isalpha(static_cast<unsigned char>(ansi[i + 1]))) ++i;
    ++i;  // the final letter
  }
  return text;
}

// The last row of rows 1..24 that holds anything.
int LastUsedRow(const DoorHarness& h) {
  for (int row = 24; row >= 1; --row)
    if (!h.Row(row).empty()) return row;
  return 0;
}

const std::string kPrompt = TrimRight(Centred("[ Press Any Key ]: "));
const std::string kRule = "\xC4";

class ShippedScreens : public DoorCall {
 protected:
  // The door's screens from the title on: rows 1 to 24, the bar's row kept.
  void StartCall(std::uint8_t graphics) {
    Start(graphics);
    door().door.console.SetWindow(1, 1, 80, 24);
    for (const char* name : {"OYEZHELP.ANS", "OYEZHELP.ASC", "OYEZMENU.ANS"}) dir.Write(name, Shipped(name));
  }

  void ExpectNoCodeShown() {
    for (int row = 1; row <= 25; ++row)
      EXPECT_EQ(door().Row(row).find('\x1b'), std::string::npos) << "a code shown as text on row " << row;
  }
};

TEST_F(ShippedScreens, AnsiHelpFitsWithThePromptBelowIt) {
  StartCall(kModeAnsi);
  caller().When("[ Press Any Key ]: ", "x");
  ASSERT_TRUE(Returns([this] { ShowHelp(door().door, log); }));
  EXPECT_EQ(SinceMark().find("Missing"), std::string::npos);
  // Nothing scrolled off: the banner is still on rows 1 to 3.
  std::string ruler;
  for (int i = 0; i < 80; ++i) ruler += kRule;
  EXPECT_EQ(door().Row(1), ruler);
  EXPECT_EQ(door().Row(2), TrimRight(Centred("OYEZ /*/ How the Wall Works")));
  EXPECT_EQ(door().console.Cell(1, 2).attr, 0x1F) << "white on blue, as the door's banner";
  EXPECT_EQ(door().Row(22), ruler) << "the last row of the help";
  EXPECT_EQ(door().Row(23), "");
  EXPECT_EQ(door().Row(24), kPrompt);
  EXPECT_EQ(LastUsedRow(door()), 24);
  ExpectNoCodeShown();
  // The commands in the menu's colours: the key light grey between light
  // cyan dots.
  const std::string row6 = door().Row(6);
  const std::size_t key = row6.find("\xFAR\xFA");
  ASSERT_NE(key, std::string::npos) << row6;
  EXPECT_EQ(door().console.Cell(static_cast<int>(key) + 1, 6).attr, 11);
  EXPECT_EQ(door().console.Cell(static_cast<int>(key) + 2, 6).attr, 7);
}

TEST_F(ShippedScreens, PlainHelpFitsWithThePromptBelowIt) {
  for (std::uint8_t mode : {kModePlain, kModeAvatar}) {
    StartCall(mode);
    caller().When("[ Press Any Key ]: ", "x");
    ASSERT_TRUE(Returns([this] { ShowHelp(door().door, log); }));
    const std::string got = SinceMark();
    EXPECT_EQ(got.find('\x1b'), std::string::npos) << "no colour for a plain caller";
    // Row for row the file, so no line was wrapped or scrolled away.
    const std::vector<std::string> lines = Lines(Shipped("OYEZHELP.ASC"));
    ASSERT_EQ(lines.size(), 22u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_LE(lines[i].size(), 79u) << "line " << i + 1;
      EXPECT_EQ(door().Row(static_cast<int>(i) + 1), TrimRight(lines[i])) << "row " << i + 1;
    }
    EXPECT_EQ(door().Row(23), "");
    EXPECT_EQ(door().Row(24), kPrompt);
    EXPECT_EQ(LastUsedRow(door()), 24);
  }
}

TEST_F(ShippedScreens, HelpExplainsTheCommandsAndTheMessage) {
  for (const char* name : {"OYEZHELP.ANS", "OYEZHELP.ASC"}) {
    const std::string help = WithoutCodes(Shipped(name));
    for (const char* word : {"\xFAR\xFA", "\xFAW\xFA", "\xFAQ\xFA", "\xFAL\xFA", "\xFA?\xFA", "Colour", "Border",
                             "ten", "alias", "\"Anonymous\"", "Emotions", "centred"})
      EXPECT_NE(help.find(word), std::string::npos) << name << " lacks " << word;
  }
}

TEST_F(ShippedScreens, AnsiMenuLeavesTheDoorsCreditAndPromptBelowIt) {
  StartCall(kModeAnsi);
  caller().When("Your Command", "Q");
  ASSERT_TRUE(MenuReturns());
  EXPECT_EQ(door().Row(5), TrimRight(Centred("OYEZ /*/ Crierwall Door For RemoteAccess")));
  EXPECT_EQ(door().Row(8).substr(9, 18), "\xFA\xC4\xFE Options Menu \xFE");
  EXPECT_EQ(door().Row(14).substr(24), "\xFA?\xFA Help With the Wall");
  EXPECT_EQ(door().Row(17), TrimRight(Centred("OYEZ /*/ Crierwall Door For RemoteAccess")));
  EXPECT_EQ(door().Row(20), TrimRight(Centred(kCreditLine)));
  EXPECT_EQ(door().Row(21).find("Your Command [R,W,Q,L,?]:"), 20u);
  EXPECT_EQ(LastUsedRow(door()), 21);
  ExpectNoCodeShown();
}

}  // namespace
