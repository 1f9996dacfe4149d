// Carrier, inactivity and time limit, on a virtual clock.
#include <gtest/gtest.h>

#include <climits>

#include "door/info/door.h"
#include "door/link/key_input.h"
#include "door/link/watchdogs.h"
#include "platform/console.h"
#include "support/door_harness.h"

namespace {

bool Contains(const std::string& hay, const std::string& needle) {
  return hay.find(needle) != std::string::npos;
}

std::string ScreenText() {
  std::string s;
  for (int r = 1; r <= 25; ++r) s += DoorHarness::Row(r) + "\n";
  return s;
}

TEST(Watchdogs, InactivityWarnsAt120AndEndsAt180) {
  DoorHarness door;
  door.StartRemote(kModeAnsi);
  door.CallerReceived();
  const auto start = door.clock.MonotonicMs();
  EXPECT_DOOR_EXITS(GetKey(), 0);
  const std::string got = door.CallerReceived();
  const auto bells = got.find("\a\a\a");
  const auto message = got.find("\r\n* Keyboard inactivity timeout!\r\n");
  ASSERT_NE(bells, std::string::npos);
  ASSERT_NE(message, std::string::npos);
  EXPECT_LT(bells, message);
  const auto waited = door.clock.MonotonicMs() - start;
  EXPECT_GE(waited, 180000);
  EXPECT_LT(waited, 182000);
}

TEST(Watchdogs, AKeyRestartsTheInactivityCount) {
  DoorHarness door;
  door.StartRemote(kModeAnsi);
  door.clock.Advance(170000);
  door.CallerTypes("k");
  EXPECT_EQ(GetKey(), 'k');
  EXPECT_EQ(DoorInfo.Clocks.IdleSeconds, 0);
}

TEST(Watchdogs, NoInactivityWatchWhenTheLimitIsZero) {
  DoorHarness door;
  door.StartRemote(kModeAnsi, 400);
  DoorInfo.Switches.InactivityLimit = 0;
  door.CallerReceived();
  EXPECT_DOOR_EXITS(GetKey(), 0);
  const std::string got = door.CallerReceived();
  EXPECT_FALSE(Contains(got, "inactivity"));
  EXPECT_TRUE(Contains(got, "* Daily time limit has been exceeded!"));
}

TEST(Watchdogs, OneMinuteWarningOnceThenTheTimeLimit) {
  DoorHarness door;
  door.StartRemote(kModeAnsi, 90);
  door.CallerReceived();
  EXPECT_DOOR_EXITS(GetKey(), 0);
  const std::string got = door.CallerReceived();
  const std::string warning = "\r\n* You have less then 1 minute left online!\r\n";
  const auto first = got.find(warning);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(got.find(warning, first + 1), std::string::npos);
  EXPECT_TRUE(Contains(got, "00:00:00\r\n\r\n* Daily time limit has been exceeded!\r\n"));
}

TEST(Watchdogs, NoTimeLeftAtTheStartEndsAtTheFirstPass) {
  DoorHarness door;
  door.StartRemote(kModeAnsi, -5);
  door.CallerReceived();
  EXPECT_DOOR_EXITS(GetKey(), 0);
  EXPECT_TRUE(Contains(door.CallerReceived(), "-00:00:05\r\n"));
}

// Whatever time left the record holds, a pass of the clock never turns it
// round: the most negative value ends the call at the first pass like any
// other.
TEST(Watchdogs, TheMostNegativeTimeLeftEndsAtTheFirstPassWithoutWrapping) {
  DoorHarness door;
  door.StartRemote(kModeAnsi);
  DoorInfo.Clocks.SecondsLeft = INT32_MIN;
  door.clock.Advance(5000);
  door.CallerReceived();
  EXPECT_DOOR_EXITS(GetKey(), 0);
  EXPECT_TRUE(Contains(door.CallerReceived(), "* Daily time limit has been exceeded!"));
  EXPECT_EQ(DoorInfo.Clocks.SecondsLeft, INT32_MIN);
}

TEST(Watchdogs, LostCarrierShowsOnlyLocally) {
  DoorHarness door;
  door.StartRemote(kModeAnsi);
  door.CallerHangsUp();
  EXPECT_DOOR_EXITS(GetKey(), 0);
  EXPECT_FALSE(DoorInfo.Call.LinkUp);
  EXPECT_TRUE(Contains(ScreenText(), "* Lost Carrier!"));
}

TEST(Watchdogs, LocalCallHasNoCarrierWatchButTimesOut) {
  DoorHarness door;
  door.StartLocal(kModeAnsi);
  EXPECT_DOOR_EXITS(GetKey(), 0);
  EXPECT_TRUE(Contains(ScreenText(), "* Keyboard inactivity timeout!"));
}

TEST(Watchdogs, WallClockJumpsCostTheCallerNothing) {
  DoorHarness door;
  door.StartRemote(kModeAnsi, 3600);
  door.clock.Advance(10000);
  door.clock.JumpWall(-3600);  // daylight saving ends
  door.CallerTypes("a");
  EXPECT_EQ(GetKey(), 'a');
  door.clock.JumpWall(86400 * 2);  // a wild correction forward
  door.clock.Advance(5000);
  door.CallerTypes("b");
  EXPECT_EQ(GetKey(), 'b');
  EXPECT_GE(DoorInfo.Clocks.SecondsLeft, 3584);
  EXPECT_LE(DoorInfo.Clocks.SecondsLeft, 3586);
}

TEST(Watchdogs, CountTimeOffFreezesTheClocks) {
  DoorHarness door;
  door.StartRemote(kModeAnsi, 100);
  DoorInfo.Switches.CountTime = false;
  door.clock.Advance(50000);
  door.CallerTypes("a");
  EXPECT_EQ(GetKey(), 'a');
  EXPECT_EQ(DoorInfo.Clocks.SecondsLeft, 100);
}

TEST(TimeLeftString, Forms) {
  DoorHarness door;
  const std::pair<int, const char*> cases[] = {
      {0, "00:00:00"}, {-5, "-00:00:05"}, {3725, "01:02:05"}, {59999, "16:39:59"}};
  for (const auto& c : cases) {
    DoorInfo.Clocks.SecondsLeft = c.first;
    EXPECT_EQ(TimeLeftString().str(), c.second);
  }
}

}  // namespace
