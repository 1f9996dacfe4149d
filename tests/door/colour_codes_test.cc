// Colour, clear-screen and cursor codes as the caller receives them.
#include <gtest/gtest.h>

#include "door/display/colour_codes.h"
#include "door/info/door.h"
#include "platform/console.h"
#include "support/door_harness.h"

namespace {

struct ColourStep {
  int attr;          // -1: SetBackground(background)
  int background;
  const char* sent;  // without the leading ESC [
};

class ColourCodes : public ::testing::Test {
 protected:
  void Run(std::uint8_t mode, std::initializer_list<ColourStep> steps) {
    door.StartRemote(mode);
    door.CallerReceived();
    for (const ColourStep& s : steps) {
      if (s.attr < 0) SetBackground(static_cast<std::uint8_t>(s.background));
      else SetColor(static_cast<std::uint8_t>(s.attr));
      EXPECT_EQ(door.CallerReceived(), std::string("\x1b[") + s.sent) << "after attr " << s.attr;
    }
  }
  DoorHarness door;
};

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
  DoorHarness other;
  other.StartRemote(kModeAnsi);
  other.CallerReceived();
  SetBackground(1);
  EXPECT_EQ(other.CallerReceived(), "\x1b[44m");
  EXPECT_EQ(ConsoleAttr(), 16);
}

TEST_F(ColourCodes, AvatarSendsAttributeBytesAndBlink) {
  door.StartRemote(kModeAvatar);
  door.CallerReceived();
  SetColor(30);
  EXPECT_EQ(door.CallerReceived(), std::string("\x16\x01\x1e", 3));
  SetColor(139);
  EXPECT_EQ(door.CallerReceived(), std::string("\x16\x01\x0b\x16\x02", 5));
  EXPECT_EQ(ConsoleAttr(), 139);
}

TEST_F(ColourCodes, PlainCallerGetsNothingAndKeepsLocalColour) {
  door.StartRemote(kModePlain);
  door.CallerReceived();
  ConsoleSetAttr(7);
  SetColor(12);
  EXPECT_EQ(DoorInfo.DoorResult, kResultWrongMode);
  EXPECT_EQ(ConsoleAttr(), 7);
  DoorGotoXY(5, 5);
  EXPECT_EQ(DoorInfo.DoorResult, kResultWrongMode);
  EXPECT_EQ(door.CallerReceived(), "");
  EXPECT_EQ(ConsoleWhereX(), 1);
}

TEST_F(ColourCodes, ClearScreenAndGotoPerMode) {
  struct Case {
    std::uint8_t mode;
    std::string clear, go;
  };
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
    ConsoleWrite("junk");
    ClearScreen();
    EXPECT_EQ(d.CallerReceived(), c.clear) << int(c.mode);
    EXPECT_EQ(DoorHarness::Row(1), "") << "local screen is cleared in every mode";
    DoorGotoXY(1, 17);
    EXPECT_EQ(d.CallerReceived(), c.go) << int(c.mode);
    SetColor(12);
    if (c.mode == 3) {
      EXPECT_EQ(d.CallerReceived(), "");
      EXPECT_EQ(DoorInfo.DoorResult, kResultDone);
    }
  }
}

TEST_F(ColourCodes, NothingBeforeTheLinkStarts) {
  SetColor(12);
  ClearScreen();
  EXPECT_EQ(DoorInfo.DoorResult, kResultNotStarted);
}

}  // namespace
