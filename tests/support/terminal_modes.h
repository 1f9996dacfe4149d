// A terminal put back exactly as it was.
#pragma once

#include <termios.h>

#include <cstring>

#include <gtest/gtest.h>

// Compares the four flag words and the control characters with EXPECT checks, which go on after a
// failure, so one run shows each difference.
inline void ExpectSameTerminalModes(const termios& after, const termios& before) {
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof before.c_cc), 0);
}
