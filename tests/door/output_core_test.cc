// The output gate and the writers.
#include <gtest/gtest.h>

#include "console/console.h"
#include "door/display/output_core.h"
#include "door/info/door_info.h"
#include "line/line.h"
#include "support/door_harness.h"

namespace {

// The text itself is withheld, yet its two line ends still act: the cursor goes from row 1 to row
// 3, and LineCount moves on with it.
TEST(OutputCore, BeforeTheLinkOnlyLineEndsReachTheConsole) {
  DoorHarness h;
  DoorInfo& door = h.door;
  door.console.GotoXY(1, 1);
  DoorWriteLn(door, "hidden", 2);
  EXPECT_EQ(DoorGate(door), kResultNotStarted);
  EXPECT_EQ(h.Row(1), "");
  EXPECT_EQ(door.console.WhereY(), 3);
  EXPECT_EQ(door.Output.LineCount, 3);
}

TEST(OutputCore, RemoteCallWritesBothSidesAndBellOnlyToTheCaller) {
  DoorHarness h;
  DoorInfo& door = h.door;
  h.StartRemote(kModeAnsi);
  // Reading what the caller has received also empties it, so the next comparison sees only the
  // bytes of the write under test.
  h.CallerReceived();
  const unsigned bells = door.console.BellCount();
  DoorWriteLn(door, "Hi\a", 1);
  EXPECT_EQ(h.CallerReceived(), "Hi\a\r\n");
  EXPECT_EQ(h.Row(1), "Hi");
  EXPECT_EQ(door.console.BellCount(), bells);
}

TEST(OutputCore, LocalCallRingsTheLocalBellAndSendsNothing) {
  DoorHarness h;
  DoorInfo& door = h.door;
  h.StartLocal();
  const unsigned bells = door.console.BellCount();
  const unsigned long sent = h.line.BytesWritten();
  DoorWrite(door, "\a");
  // Bytes still waiting in the line would not show in BytesWritten, so they are pushed out before
  // the count is compared.
  door.line.SendPending();
  EXPECT_EQ(door.console.BellCount(), bells + 1);
  EXPECT_EQ(h.line.BytesWritten(), sent);
}

TEST(OutputCore, LineEndCountsAndEmptyText) {
  DoorHarness h;
  DoorInfo& door = h.door;
  h.StartRemote(kModeAnsi);
  h.CallerReceived();
  door.Output.LineCount = 1;
  DoorWriteLn(door, "x", 0);
  // A count of zero or less sends no line end, but it is still added to LineCount: 1 + 0 - 3 = -2.
  DoorWriteLn(door, "", -3);
  EXPECT_EQ(h.CallerReceived(), "x");
  EXPECT_EQ(door.Output.LineCount, -2);
  DoorWrite(door, "");
  EXPECT_EQ(DoorGate(door), kResultDone);
}

// The switch has to come back as it was, not simply on. That is why the write is tried with
// LocalOutput on and then with it off; code that set it to true afterwards would fail the second
// half.
TEST(OutputCore, RemoteWriteLnKeepsTheLocalSwitch) {
  DoorHarness h;
  DoorInfo& door = h.door;
  h.StartRemote(kModeAnsi);
  h.CallerReceived();
  RemoteWriteLn(door, "code", 1);
  EXPECT_EQ(h.CallerReceived(), "code\r\n");
  EXPECT_EQ(h.Row(1), "");
  EXPECT_TRUE(door.Switches.LocalOutput);
  door.Switches.LocalOutput = false;
  RemoteWriteLn(door, "x", 0);
  EXPECT_FALSE(door.Switches.LocalOutput);
}

TEST(OutputCore, RemoteOutputOffKeepsTheLocalScreen) {
  DoorHarness h;
  DoorInfo& door = h.door;
  h.StartRemote(kModeAnsi);
  h.CallerReceived();
  door.Switches.RemoteOutput = false;
  DoorWriteLn(door, "local", 1);
  EXPECT_EQ(h.CallerReceived(), "");
  EXPECT_EQ(h.Row(1), "local");
}

TEST(OutputCore, EraseBackRubsOutOnBothSides) {
  DoorHarness h;
  DoorInfo& door = h.door;
  h.StartRemote(kModeAnsi);
  DoorWrite(door, "abcdef");
  h.CallerReceived();
  // Three backspaces, three blanks and three backspaces again: the cursor goes from column 7 to 4,
  // the blanks cover "def", and the last three bring it back to 4. A count of 0 sends nothing.
  EraseBack(door, 3);
  EXPECT_EQ(h.CallerReceived(), "\b\b\b   \b\b\b");
  EXPECT_EQ(h.Row(1), "abc");
  EXPECT_EQ(door.console.WhereX(), 4);
  EraseBack(door, 0);
  EXPECT_EQ(h.CallerReceived(), "");
}

TEST(OutputCore, LongTextIsCutAt255) {
  DoorHarness h;
  DoorInfo& door = h.door;
  h.StartRemote(kModeAnsi);
  h.CallerReceived();
  // The 45 characters past the limit are dropped, not sent as a second piece.
  DoorWrite(door, std::string(300, 'x'));
  EXPECT_EQ(h.CallerReceived().size(), 255u);
}

}  // namespace
