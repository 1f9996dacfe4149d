// The output gate and the writers.
#include <gtest/gtest.h>

#include "door/display/output_core.h"
#include "door/info/door.h"
#include "platform/console.h"
#include "platform/line.h"
#include "support/door_harness.h"

namespace {

TEST(OutputCore, BeforeTheLinkOnlyLineEndsReachTheConsole) {
  DoorHarness door;
  ConsoleGotoXY(1, 1);
  DoorWriteLn("hidden", 2);
  EXPECT_EQ(DoorInfo.DoorResult, kResultNotStarted);
  EXPECT_EQ(DoorHarness::Row(1), "");
  EXPECT_EQ(ConsoleWhereY(), 3);
  EXPECT_EQ(DoorInfo.Output.LineCount, 3);
}

TEST(OutputCore, RemoteCallWritesBothSidesAndBellOnlyToTheCaller) {
  DoorHarness door;
  door.StartRemote(kModeAnsi);
  door.CallerReceived();
  const unsigned bells = ConsoleBellCount();
  DoorWriteLn("Hi\a", 1);
  EXPECT_EQ(door.CallerReceived(), "Hi\a\r\n");
  EXPECT_EQ(DoorHarness::Row(1), "Hi");
  EXPECT_EQ(ConsoleBellCount(), bells);
}

TEST(OutputCore, LocalCallRingsTheLocalBellAndSendsNothing) {
  DoorHarness door;
  door.StartLocal();
  const unsigned bells = ConsoleBellCount();
  const unsigned long sent = LineBytesWritten();
  DoorWrite("\a");
  LineSendPending();
  EXPECT_EQ(ConsoleBellCount(), bells + 1);
  EXPECT_EQ(LineBytesWritten(), sent);
}

TEST(OutputCore, LineEndCountsAndEmptyText) {
  DoorHarness door;
  door.StartRemote(kModeAnsi);
  door.CallerReceived();
  DoorInfo.Output.LineCount = 1;
  DoorWriteLn("x", 0);
  DoorWriteLn("", -3);
  EXPECT_EQ(door.CallerReceived(), "x");
  EXPECT_EQ(DoorInfo.Output.LineCount, -2);
  DoorInfo.DoorResult = 7;
  DoorWrite("");
  EXPECT_EQ(DoorInfo.DoorResult, kResultDone);
}

TEST(OutputCore, RemoteWriteLnKeepsTheLocalSwitch) {
  DoorHarness door;
  door.StartRemote(kModeAnsi);
  door.CallerReceived();
  RemoteWriteLn("code", 1);
  EXPECT_EQ(door.CallerReceived(), "code\r\n");
  EXPECT_EQ(DoorHarness::Row(1), "");
  EXPECT_TRUE(DoorInfo.Switches.LocalOutput);
  DoorInfo.Switches.LocalOutput = false;
  RemoteWriteLn("x", 0);
  EXPECT_FALSE(DoorInfo.Switches.LocalOutput);
}

TEST(OutputCore, RemoteOutputOffKeepsTheLocalScreen) {
  DoorHarness door;
  door.StartRemote(kModeAnsi);
  door.CallerReceived();
  DoorInfo.Switches.RemoteOutput = false;
  DoorWriteLn("local", 1);
  EXPECT_EQ(door.CallerReceived(), "");
  EXPECT_EQ(DoorHarness::Row(1), "local");
}

TEST(OutputCore, EraseBackRubsOutOnBothSides) {
  DoorHarness door;
  door.StartRemote(kModeAnsi);
  DoorWrite("abcdef");
  door.CallerReceived();
  EraseBack(3);
  EXPECT_EQ(door.CallerReceived(), "\b\b\b   \b\b\b");
  EXPECT_EQ(DoorHarness::Row(1), "abc");
  EXPECT_EQ(ConsoleWhereX(), 4);
  EraseBack(0);
  EXPECT_EQ(door.CallerReceived(), "");
}

TEST(OutputCore, LongTextIsCutAt255) {
  DoorHarness door;
  door.StartRemote(kModeAnsi);
  door.CallerReceived();
  DoorWrite(std::string(300, 'x'));
  EXPECT_EQ(door.CallerReceived().size(), 255u);
}

}  // namespace
