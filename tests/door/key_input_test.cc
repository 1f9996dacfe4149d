// Keys from both sides and the edited input line.
#include <gtest/gtest.h>

#include "door/link/door_info.h"
#include "door/link/key_input.h"
#include "platform/console.h"
#include "support/door_harness.h"

namespace {

TEST(GetKey, TakesKeysFromEitherSide) {
  DoorHarness door;
  door.StartRemote();
  door.CallerTypes("r");
  EXPECT_EQ(GetKey(), 'r');
  door.LocalTypes("w");
  EXPECT_EQ(GetKey(), 'w');
}

TEST(GetKey, NulIsNoKeyAndExtendedKeysArriveAsScanCodes) {
  DoorHarness door;
  door.StartRemote();
  door.CallerTypes(std::string("\0x", 2));
  EXPECT_EQ(GetKey(), 'x');
  door.LocalTypes(std::string("\0;", 2));  // F1
  EXPECT_EQ(GetKey(), ';');
}

TEST(GetKey, ReturnsNulBeforeTheLinkStarts) {
  DoorHarness door;
  EXPECT_EQ(GetKey(), '\0');
}

TEST(PollKey, OnePassWithoutWaiting) {
  DoorHarness door;
  door.StartRemote();
  door.LocalTypes(std::string("\0;", 2));
  DoorInfo.IdleSeconds = 50;
  EXPECT_EQ(PollKey(), '\0');
  EXPECT_EQ(PollKey(), ';');
  EXPECT_EQ(PollKey(), '\0');
  EXPECT_EQ(DoorInfo.IdleSeconds, 0);
  EXPECT_TRUE(DoorInfo.WaitForKey);
}

TEST(FlushInput, DropsTypeAheadOnBothSides) {
  DoorHarness door;
  door.StartRemote();
  door.CallerTypes("abc");
  door.LocalTypes("def");
  EXPECT_TRUE(KeyReady());
  FlushInput();
  EXPECT_FALSE(KeyReady());
}

struct LineCase {
  const char* name;
  int maximum;
  bool capitals;
  std::string typed;
  std::string result;
  std::string echoed;
};

class InputLineCases : public ::testing::TestWithParam<LineCase> {};

TEST_P(InputLineCases, EditsAndEchoes) {
  const LineCase& c = GetParam();
  DoorHarness door;
  door.StartRemote();
  door.CallerReceived();
  door.CallerTypes(c.typed);
  EXPECT_EQ(InputLine(c.maximum, c.capitals).str(), c.result);
  EXPECT_EQ(door.CallerReceived(), c.echoed);
}

const std::string kAllControl = [] {
  std::string s;
  for (int b = 1; b < 32; ++b)
    if (b != 8 && b != 9 && b != 13 && b != 24 && b != 25) s.push_back(static_cast<char>(b));
  for (int b = 127; b < 256; ++b) s.push_back(static_cast<char>(b));
  return s;
}();

INSTANTIATE_TEST_SUITE_P(
    Keys, InputLineCases,
    ::testing::Values(
        LineCase{"capitals", 2, true, "ab\r", "AB", "AB"},
        LineCase{"full_line_takes_only_editing_keys", 2, true, "abc\b\r", "A", "AB\b \b"},
        LineCase{"empty", 10, false, "\r", "", ""},
        LineCase{"backspace_on_empty", 10, false, "\b\bx\r", "x", "x"},
        LineCase{"tab_five_blanks", 78, false, "\t\r", "     ", "     "},
        LineCase{"tab_to_the_limit", 8, false, "abcde\t\r", "abcde   ", "abcde   "},
        LineCase{"tab_at_limit_ignored", 3, false, "abc\t\r", "abc", "abc"},
        LineCase{"ctrl_x_erases_line", 20, false, "abc\x18z\r", "z", "abc\b\b\b   \b\b\bz"},
        LineCase{"ctrl_y_erases_word", 20, false, "HELLO WORLD\x19\r", "HELLO",
                 "HELLO WORLD\b \b\b \b\b \b\b \b\b \b\b \b"},
        LineCase{"ctrl_y_single_word", 20, false, "HELLO\x19\r", "", "HELLO\b \b\b \b\b \b\b \b\b \b"},
        LineCase{"control_and_high_bytes_dropped", 20, false, kAllControl + "ok\r", "ok", "ok"},
        LineCase{"line_holds_80_at_most", 200, false, std::string(90, 'x') + "\r",
                 std::string(80, 'x'), std::string(80, 'x')}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(InputLine, StartsFromThePresetWithoutEchoingIt) {
  DoorHarness door;
  door.StartRemote();
  door.CallerReceived();
  DoorInfo.InputPreset = "pre";
  door.CallerTypes("x\r");
  EXPECT_EQ(InputLine(10, false).str(), "prex");
  EXPECT_EQ(door.CallerReceived(), "x");
  EXPECT_TRUE(DoorInfo.InputPreset.empty());
}

TEST(InputLine, EchoCharHidesWhatIsTyped) {
  DoorHarness door;
  door.StartRemote();
  door.CallerReceived();
  DoorInfo.EchoChar = '*';
  door.CallerTypes("pw\r");
  EXPECT_EQ(InputLine(10, false).str(), "pw");
  EXPECT_EQ(door.CallerReceived(), "**");
}

}  // namespace
