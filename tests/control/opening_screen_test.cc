// The opening screen: on the sysop's console only, in the console's own
// colours, with its pauses.
#include <gtest/gtest.h>

#include "console/console.h"
#include "control/program_flow.h"
#include "support/door_harness.h"
#include "util/credits.h"

namespace {

TEST(OpeningScreen, OnlyTheSysopSeesItAndItPausesTwoSeconds) {
  DoorHarness door;
  door.StartRemote();
  door.CallerReceived();
  const auto slept = door.clock.slept_ms();
  OpeningScreen(door.door);
  EXPECT_EQ(door.CallerReceived(), "");
  EXPECT_EQ(door.clock.slept_ms() - slept, 2000);
  EXPECT_EQ(door.Row(1), "OYEZ v1.02 - Crierwall Door");
  EXPECT_EQ(door.Row(2), kCreditLine);
  EXPECT_EQ(door.Row(3), "");
  EXPECT_EQ(door.Row(4), "Reading DORINFO1.DEF");
  EXPECT_EQ(door.Row(5), "Reading EXITINFO.BBS");
  EXPECT_EQ(door.console.Cell(1, 4).attr, 15);
}

TEST(OpeningScreen, ProductLineColours) {
  DoorHarness door;
  door.StartLocal();
  OpeningScreen(door.door);
  // First letters and the "v" light grey, the rest white, "- " light cyan.
  const std::string expected = "7FFF" "F" "7FFFF" "F" "BB" "7FFFFFFFF" "F" "7FFF";
  const std::string row = door.Row(1);
  ASSERT_EQ(row.size(), expected.size());
  for (std::size_t i = 0; i < row.size(); ++i) {
    const int attr = door.console.Cell(static_cast<int>(i) + 1, 1).attr;
    if (row[i] == ' ' && expected[i] == 'F') continue;  // a blank's colour is not seen
    EXPECT_EQ(attr, std::stoi(std::string(1, expected[i]), nullptr, 16)) << "column " << i + 1;
  }
}

}  // namespace
