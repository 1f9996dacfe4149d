// Colour, clear-screen and cursor codes as the caller receives them.
#include <gtest/gtest.h>

#include "console/console.h"
#include "door/display/colour_codes.h"
#include "door/info/door_info.h"
#include "support/door_harness.h"

namespace {

// Checks the exact bytes a caller receives for colour, clear-screen and cursor calls in each
// graphics mode, and what the local console holds afterwards. The fixture owns one harness; a test
// starts its link in some mode, drains what the start sent, then compares each call's output.
// Colour codes depend on the colours set before, so the order of steps matters.
struct ColourStep {
  int attr;          // -1: SetBackground(background)
  int background;
  const char* sent;  // without the leading ESC [
};

class ColourCodes : public ::testing::Test {
 protected:
  void Run(std::uint8_t mode, std::initializer_list<ColourStep> steps) {
    h.StartRemote(mode);
    h.CallerReceived();
    for (const ColourStep& s : steps) {
      if (s.attr < 0) SetBackground(door, static_cast<std::uint8_t>(s.background));
      else SetColor(door, static_cast<std::uint8_t>(s.attr));
      EXPECT_EQ(h.CallerReceived(), std::string("\x1b[") + s.sent) << "after attr " << s.attr;
    }
  }
  // Must stay declared before the reference below, which binds to its member.
  DoorHarness h;
  DoorInfo& door = h.door;
};

// Dropping bold or blink takes a reset: 15 to 7 sends 0, and 140 (128 + 12, blinking) to 12 sends
// 0 and then bold and red again.
TEST_F(ColourCodes, AnsiSendsOnlyWhatChanged) {
  Run(kModeAnsi, {{15, 0, "1;37;40m"},
                  {7, 0, "0;40m"},
                  {7, 0, "40m"},
                  {16 + 14, 0, "1;33;44m"},
                  {-1, 0, "40m"},
                  {7, 0, "0;40m"},
                  {140, 0, "1;31;40;5m"},
                  {12, 0, "0;1;31;40m"}});
}

TEST_F(ColourCodes, AnsiFirstColourZeroAndFirstBackground) {
  Run(kModeAnsi, {{0, 0, "40m"}});
  // A fresh door, since the first already has a colour set.
  DoorHarness other;
  other.StartRemote(kModeAnsi);
  other.CallerReceived();
  SetBackground(other.door, 1);
  EXPECT_EQ(other.CallerReceived(), "\x1b[44m");
  EXPECT_EQ(other.door.console.Attr(), 16);
}

TEST_F(ColourCodes, AvatarSendsAttributeBytesAndBlink) {
  h.StartRemote(kModeAvatar);
  h.CallerReceived();
  SetColor(door, 30);
  EXPECT_EQ(h.CallerReceived(), std::string("\x16\x01\x1e", 3));
  // 139 is 128 + 11: the attribute byte goes out as 11 without the blink bit, and 22 2 adds the
  // blink.
  SetColor(door, 139);
  EXPECT_EQ(h.CallerReceived(), std::string("\x16\x01\x0b\x16\x02", 5));
  EXPECT_EQ(door.console.Attr(), 139);
}

TEST_F(ColourCodes, PlainCallerGetsNothingAndKeepsLocalColour) {
  h.StartRemote(kModePlain);
  h.CallerReceived();
  door.console.SetAttr(7);
  EXPECT_EQ(SetColor(door, 12), kResultWrongMode);
  EXPECT_EQ(door.console.Attr(), 7);
  EXPECT_EQ(DoorGotoXY(door, 5, 5), kResultWrongMode);
  EXPECT_EQ(h.CallerReceived(), "");
  EXPECT_EQ(door.console.WhereX(), 1);
}

TEST_F(ColourCodes, ClearScreenAndGotoPerMode) {
  struct Case {
    std::uint8_t mode;
    std::string clear, go;
  };
  // Both cursor codes put the row first, so column 1, row 17 becomes 17;1 in ANSI and bytes 17, 1
  // in AVATAR.
  const Case cases[] = {
      {kModePlain, "\x0c", ""},
      {kModeAnsi, "\x1b[2J\x1b[H", "\x1b[17;1H"},
      {kModeAvatar, "\x0c", std::string("\x16\x08\x11\x01", 4)},
      {3, "", ""},
  };
  for (const Case& c : cases) {
    DoorHarness d;
    d.StartRemote(c.mode);
    d.CallerReceived();
    d.door.console.WriteBytes("junk", 4);
    ClearScreen(d.door);
    EXPECT_EQ(d.CallerReceived(), c.clear) << int(c.mode);
    EXPECT_EQ(d.Row(1), "") << "local screen is cleared in every mode";
    DoorGotoXY(d.door, 1, 17);
    EXPECT_EQ(d.CallerReceived(), c.go) << int(c.mode);
    const std::uint8_t result = SetColor(d.door, 12);
    // An unknown mode sends nothing yet reports done, where plain mode reports a wrong mode.
    if (c.mode == 3) {
      EXPECT_EQ(d.CallerReceived(), "");
      EXPECT_EQ(result, kResultDone);
    }
  }
}

TEST_F(ColourCodes, NothingBeforeTheLinkStarts) {
  EXPECT_EQ(SetColor(door, 12), kResultNotStarted);
  EXPECT_EQ(DoorGotoXY(door, 1, 1), kResultNotStarted);
}

}  // namespace
