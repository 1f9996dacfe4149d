// Starting the link, hanging up and the way out.
#include <gtest/gtest.h>

#include "door/info/door.h"
#include "door/link/serial_link.h"
#include "platform/line.h"
#include "support/door_harness.h"

namespace {

TEST(StartLink, LocalCallTouchesNoDriverAndDoesNotPause) {
  DoorHarness door;
  const auto slept = door.clock.slept_ms();
  StartLink(0, 0, "A", "A", 100, 1, 0);
  EXPECT_TRUE(DoorInfo.Call.DoorActive);
  EXPECT_TRUE(DoorInfo.Call.LinkUp);
  EXPECT_TRUE(DoorInfo.Switches.LocalBell);
  EXPECT_EQ(DoorInfo.Call.ComPort, 1);
  EXPECT_EQ(door.clock.slept_ms(), slept);
}

TEST(StartLink, RemoteCallOpensTheDriverAndPausesASecond) {
  DoorHarness door;
  door.StartRemote();
  EXPECT_FALSE(DoorInfo.Switches.LocalBell);
  EXPECT_EQ(DoorInfo.DoorResult, kResultDone);
  EXPECT_FALSE(DoorInfo.Call.FossilId.empty());
  EXPECT_GE(door.clock.slept_ms(), 1000);
}

TEST(StartLink, NoLineIsNoDriver) {
  DoorHarness door;
  StartLink(1, 2400, "A", "A", 100, 1, 0);
  EXPECT_EQ(DoorInfo.DoorResult, kResultNoDriver);
  EXPECT_FALSE(DoorInfo.Switches.LocalBell);
}

TEST(StartLink, TimeAbove60000IsCut) {
  const std::pair<int, int> cases[] = {{60000, 60000}, {60001, 59999}, {-3, -3}};
  for (const auto& c : cases) {
    DoorHarness door;
    StartLink(0, 0, "A", "A", c.first, 1, 0);
    EXPECT_EQ(DoorInfo.Clocks.SecondsLeft, c.second);
  }
}

TEST(DoorFinish, DrainsPausesAndEndsWithZero) {
  DoorHarness door;
  door.StartRemote();
  const auto slept = door.clock.slept_ms();
  EXPECT_DOOR_EXITS(throw DoorCallEnded(CallEnd::kQuit), 0);
  EXPECT_GE(door.clock.slept_ms() - slept, 500);
}

TEST(DoorFinish, AfterALostCarrierLeavesTheDriverAlone) {
  DoorHarness door;
  door.StartRemote();
  DoorInfo.Call.LinkUp = false;
  const auto slept = door.clock.slept_ms();
  EXPECT_DOOR_EXITS(throw DoorCallEnded(CallEnd::kCarrierLost), 0);
  EXPECT_EQ(door.clock.slept_ms(), slept);
}

TEST(SetDtr, LoweringHangsUpTheCaller) {
  DoorHarness door;
  door.StartRemote();
  SetDtr(false);
  EXPECT_FALSE(LineCarrier());
}

}  // namespace
