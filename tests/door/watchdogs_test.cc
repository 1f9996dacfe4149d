// Carrier, inactivity and time limit, on a virtual clock.
#include <gtest/gtest.h>

#include <climits>

#include "console/console.h"
#include "door/info/door_info.h"
#include "door/link/key_input.h"
#include "door/link/watchdogs.h"
#include "support/door_harness.h"

namespace {

// Runs the door's key wait on a virtual clock and checks what ends it: silence, spent time or a
// lost carrier. Most tests start a call on the harness, change the clock, the switches or the time
// left, and then let GetKey either return a typed key or end the door with status 0. What the door
// said is then read from the caller's side or, for local output, from the screen rows. The last
// two tests skip the wait and check the figures as text.
bool Contains(const std::string& hay, const std::string& needle) {
  return hay.find(needle) != std::string::npos;
}

// Each row ends in a newline, so a search cannot match text that runs from one row into the next.
std::string ScreenText(const DoorHarness& h) {
  std::string s;
  for (int r = 1; r <= 25; ++r) s += h.Row(r) + "\n";
  return s;
}

TEST(Watchdogs, InactivityWarnsAt120AndEndsAt180) {
  DoorHarness h;
  h.StartRemote(kModeAnsi);
  h.CallerReceived();
  const auto start = h.clock.MonotonicMs();
  EXPECT_DOOR_EXITS_ON(h.door, GetKey(h.door), 0);
  const std::string got = h.CallerReceived();
  const auto bells = got.find("\a\a\a");
  const auto message = got.find("\r\n* Keyboard inactivity timeout!\r\n");
  ASSERT_NE(bells, std::string::npos);
  ASSERT_NE(message, std::string::npos);
  EXPECT_LT(bells, message);
  const auto waited = h.clock.MonotonicMs() - start;
  // The two seconds of slack allow for the length of a pass and the ending itself; the lower bound
  // proves the call is not cut early.
  EXPECT_GE(waited, 180000);
  EXPECT_LT(waited, 182000);
}

TEST(Watchdogs, AKeyRestartsTheInactivityCount) {
  DoorHarness h;
  h.StartRemote(kModeAnsi);
  // Ten seconds short of the 180 second limit, so the key arrives while the call is still alive.
  h.clock.Advance(170000);
  h.CallerTypes("k");
  EXPECT_EQ(GetKey(h.door), 'k');
  EXPECT_EQ(h.door.Clocks.IdleSeconds, 0);
}

TEST(Watchdogs, NoInactivityWatchWhenTheLimitIsZero) {
  DoorHarness h;
  // 400 seconds lies well past the usual 180, so an inactivity watch still running would end the
  // call first and fail the test.
  h.StartRemote(kModeAnsi, 400);
  h.door.Switches.InactivityLimit = 0;
  h.CallerReceived();
  EXPECT_DOOR_EXITS_ON(h.door, GetKey(h.door), 0);
  const std::string got = h.CallerReceived();
  EXPECT_FALSE(Contains(got, "inactivity"));
  EXPECT_TRUE(Contains(got, "* Daily time limit has been exceeded!"));
}

TEST(Watchdogs, OneMinuteWarningOnceThenTheTimeLimit) {
  DoorHarness h;
  // 90 seconds starts above the one minute mark, so the wait has to cross it, and runs out before
  // inactivity could warn at 120.
  h.StartRemote(kModeAnsi, 90);
  h.CallerReceived();
  EXPECT_DOOR_EXITS_ON(h.door, GetKey(h.door), 0);
  const std::string got = h.CallerReceived();
  const std::string warning = "\r\n* You have less then 1 minute left online!\r\n";
  const auto first = got.find(warning);
  ASSERT_NE(first, std::string::npos);
  // Searching from one past the first match finds any second copy of the warning.
  EXPECT_EQ(got.find(warning, first + 1), std::string::npos);
  EXPECT_TRUE(Contains(got, "00:00:00\r\n\r\n* Daily time limit has been exceeded!\r\n"));
}

TEST(Watchdogs, NoTimeLeftAtTheStartEndsAtTheFirstPass) {
  DoorHarness h;
  h.StartRemote(kModeAnsi, -5);
  h.CallerReceived();
  EXPECT_DOOR_EXITS_ON(h.door, GetKey(h.door), 0);
  EXPECT_TRUE(Contains(h.CallerReceived(), "-00:00:05\r\n"));
}

// Whatever time left the record holds, a pass of the clock never turns it
// round: the most negative value ends the call at the first pass like any
// other.
TEST(Watchdogs, TheMostNegativeTimeLeftEndsAtTheFirstPassWithoutWrapping) {
  DoorHarness h;
  h.StartRemote(kModeAnsi);
  h.door.Clocks.SecondsLeft = INT32_MIN;
  // Gives the pass five seconds to take off; subtracting them from INT32_MIN would overflow, so
  // the value must stay as it is.
  h.clock.Advance(5000);
  h.CallerReceived();
  EXPECT_DOOR_EXITS_ON(h.door, GetKey(h.door), 0);
  EXPECT_TRUE(Contains(h.CallerReceived(), "* Daily time limit has been exceeded!"));
  EXPECT_EQ(h.door.Clocks.SecondsLeft, INT32_MIN);
}

TEST(Watchdogs, LostCarrierShowsOnlyLocally) {
  DoorHarness h(CallerOn::kFakeLink);
  h.StartRemote(kModeAnsi);
  h.CallerHangsUp();
  EXPECT_DOOR_EXITS_ON(h.door, GetKey(h.door), 0);
  EXPECT_FALSE(h.door.Call.LinkUp);
  EXPECT_TRUE(Contains(ScreenText(h), "* Lost Carrier!"));
}

TEST(Watchdogs, LocalCallHasNoCarrierWatchButTimesOut) {
  DoorHarness h;
  h.StartLocal(kModeAnsi);
  EXPECT_DOOR_EXITS_ON(h.door, GetKey(h.door), 0);
  EXPECT_TRUE(Contains(ScreenText(h), "* Keyboard inactivity timeout!"));
}

TEST(Watchdogs, WallClockJumpsCostTheCallerNothing) {
  DoorHarness h;
  h.StartRemote(kModeAnsi, 3600);
  h.clock.Advance(10000);
  h.clock.JumpWall(-3600);  // daylight saving ends
  h.CallerTypes("a");
  EXPECT_EQ(GetKey(h.door), 'a');
  h.clock.JumpWall(86400 * 2);  // a wild correction forward
  h.clock.Advance(5000);
  h.CallerTypes("b");
  EXPECT_EQ(GetKey(h.door), 'b');
  // 3600 less the 10 and 5 seconds advanced is 3585, give or take one; neither wall jump may show
  // in it.
  EXPECT_GE(h.door.Clocks.SecondsLeft, 3584);
  EXPECT_LE(h.door.Clocks.SecondsLeft, 3586);
}

TEST(Watchdogs, CountTimeOffFreezesTheClocks) {
  DoorHarness h;
  h.StartRemote(kModeAnsi, 100);
  h.door.Switches.CountTime = false;
  h.clock.Advance(50000);
  h.CallerTypes("a");
  EXPECT_EQ(GetKey(h.door), 'a');
  EXPECT_EQ(h.door.Clocks.SecondsLeft, 100);
}

// The idle count (from column 65) and the time left (from column 74) on the
// status row, as each pass of the key wait draws them.
TEST(Watchdogs, StatusRowFigures) {
  // Idle time shows only above 15 seconds: 15 still reads 0:00, 16 reads 0:16. Minutes are not
  // folded into hours, so 3600 reads 60:00.
  struct Case {
    std::int32_t left, idle;
    const char *idle_text, *left_text;
  } const cases[] = {
      {3600, 0, "0:00 ", "60:00"},       {65, 15, "0:00 ", "1:05"},
      {600, 16, "0:16 ", "10:00"},       {3599, 119, "1:59 ", "59:59"},
      {599999, 61, "1:01 ", "9999:59"},  // wider than its six columns: runs on to the edge
  };
  for (const Case& c : cases) {
    DoorHarness h;
    h.StartRemote(kModeAnsi);
    h.door.Output.StatusLineRow = 25;
    h.door.Clocks.SecondsLeft = c.left;
    h.door.Clocks.IdleSeconds = c.idle;
    // A single direct pass with the clock not advanced, so the figures set above are drawn
    // unchanged.
    WatchdogChecks(h.door);
    const std::string row = h.Row(25);
    ASSERT_GE(row.size(), 74u) << row;
    // Columns count from 1 and substr from 0, so column 65 is index 64 and column 74 is index 73.
    EXPECT_EQ(row.substr(64, 5), c.idle_text) << c.idle;
    EXPECT_EQ(row.substr(73), c.left_text) << c.left;
  }
}

TEST(TimeLeftString, Forms) {
  DoorHarness h;
  // Hours, minutes and seconds, with one minus sign in front of the whole: 59999 is 16 hours
  // (57600), 39 minutes (2340) and 59 seconds.
  const std::pair<int, const char*> cases[] = {
      {0, "00:00:00"}, {-5, "-00:00:05"}, {3725, "01:02:05"}, {59999, "16:39:59"}};
  for (const auto& c : cases) {
    h.door.Clocks.SecondsLeft = c.first;
    EXPECT_EQ(TimeLeftString(h.door).str(), c.second);
  }
}

}  // namespace
