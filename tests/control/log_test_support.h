// What the log tests and the start-up tests both need: the log's header as
// a sysop reads it, and a run ended by the door's way out.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "support/door_harness.h"
#include "util/credits.h"

inline std::string Repeat(const std::string& piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

// The six header lines of a log created at date and time.
inline std::string ExpectedHeader(const std::string& date = "03-07-1994",
                                  const std::string& time = "09:05a") {
  const std::string stars = Repeat("-*", 39) + "\r\n";
  return stars + "    OYEZ.LOG * Activity log for OYEZ * " + kCreditLine + "\r\n" +
         "             This log newly created on: " + date + " at " + time + "..\r\n" + stars +
         Repeat("\xC4", 78) + "\r\n" + "\r\n";
}

// How a statement ended the run on door: its exit code and what it wrote on
// standard error. code is -1 when it did not end the run.
struct RunEnd {
  int code = -1;
  std::string said;
};

template <typename Body>
RunEnd EndOf(DoorInfo& door, Body body) {
  RunEnd end;
  ::testing::internal::CaptureStderr();
  try {
    body();
  } catch (const CallEnded& e) {
    end.code = DoorFinish(door, e);
  }
  end.said = ::testing::internal::GetCapturedStderr();
  return end;
}
