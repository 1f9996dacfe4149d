// Starting the link, hanging up and the way out.
#include <gtest/gtest.h>

#include "door/display/output_core.h"
#include "door/info/door_info.h"
#include "door/link/serial_link.h"
#include "line/line.h"
#include "support/door_harness.h"

namespace {

TEST(StartLink, LocalCallTouchesNoDriverAndDoesNotPause) {
  DoorHarness h;
  const auto slept = h.clock.slept_ms();
  // With both leading numbers 0 the call is local. ComPort still reads 1 afterwards, so a port
  // number alone does not tell a remote call from a local one.
  EXPECT_EQ(StartLink(h.door, 0, 0, "A", "A", 100, 1, 0), kResultDone);
  EXPECT_TRUE(h.door.Call.DoorActive);
  EXPECT_TRUE(h.door.Call.LinkUp);
  EXPECT_TRUE(h.door.Switches.LocalBell);
  EXPECT_EQ(h.door.Call.ComPort, 1);
  EXPECT_EQ(h.clock.slept_ms(), slept);
}

TEST(StartLink, RemoteCallOpensTheDriverAndPausesASecond) {
  DoorHarness h;
  h.StartRemote();
  EXPECT_FALSE(h.door.Switches.LocalBell);
  EXPECT_EQ(DoorGate(h.door), kResultDone);
  EXPECT_FALSE(h.door.Call.FossilId.empty());
  // A lower bound, since the start may sleep for longer than the pause itself. The time is
  // virtual, so the test does not really wait.
  EXPECT_GE(h.clock.slept_ms(), 1000);
}

TEST(StartLink, NoLineIsNoDriver) {
  DoorHarness h;
  // StartRemote was not called, so there is no line behind the port and the start answers
  // kResultNoDriver. LocalBell is off even though the start failed.
  EXPECT_EQ(StartLink(h.door, 1, 2400, "A", "A", 100, 1, 0), kResultNoDriver);
  EXPECT_FALSE(h.door.Switches.LocalBell);
}

// A gate asked before the start says the door has not started; the start
// itself answers kResultDone.
TEST(StartLink, SaysDoneWhateverAnEarlierGateSaid) {
  DoorHarness h;
  EXPECT_EQ(DoorGate(h.door), kResultNotStarted);
  EXPECT_EQ(StartLinkFromInfo(h.door, 0), kResultDone);
  EXPECT_EQ(DoorGate(h.door), kResultDone);
}

// The limit itself passes, but one more gives 59999, not 60000. Negative times go through
// unchanged. Each pair gets a door of its own, so no earlier start can affect the result.
TEST(StartLink, TimeAbove60000IsCut) {
  const std::pair<int, int> cases[] = {{60000, 60000}, {60001, 59999}, {-3, -3}};
  for (const auto& c : cases) {
    DoorHarness h;
    StartLink(h.door, 0, 0, "A", "A", c.first, 1, 0);
    EXPECT_EQ(h.door.Clocks.SecondsLeft, c.second);
  }
}

TEST(DoorFinish, DrainsPausesAndEndsWithZero) {
  DoorHarness h;
  h.StartRemote();
  const auto slept = h.clock.slept_ms();
  // The way out is reached by throwing DoorCallEnded; the macro checks that it ends with exit code
  // 0. The sleep measured around it must be at least 500 ms.
  EXPECT_DOOR_EXITS_ON(h.door, throw DoorCallEnded(h.door, CallEnd::kQuit), 0);
  EXPECT_GE(h.clock.slept_ms() - slept, 500);
}

TEST(DoorFinish, AfterALostCarrierLeavesTheDriverAlone) {
  DoorHarness h;
  h.StartRemote();
  // Clearing LinkUp by hand puts the door in the state of a lost carrier. The way out must then
  // sleep not even a millisecond, as there is nobody left to wait for.
  h.door.Call.LinkUp = false;
  const auto slept = h.clock.slept_ms();
  EXPECT_DOOR_EXITS_ON(h.door, throw DoorCallEnded(h.door, CallEnd::kCarrierLost), 0);
  EXPECT_EQ(h.clock.slept_ms(), slept);
}

TEST(SetDtr, LoweringHangsUpTheCaller) {
  DoorHarness h;
  h.StartRemote();
  SetDtr(h.door, false);
  EXPECT_FALSE(h.line.CarrierNow());
}

}  // namespace
