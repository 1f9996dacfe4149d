// What the caller's terminal keeps between the door's writes, as the door
// follows it: the colour it shows, bold and blink, and the cursor position
// an ANSI "save" put aside.
#pragma once

#include <cstdint>

struct ScreenState {
  std::uint8_t CurrentFore = 0;  // + 128 while blinking
  std::uint8_t CurrentBack = 0;
  bool BoldOn = false;
  bool BlinkOn = false;
  std::uint8_t SavedCursorX = 1, SavedCursorY = 1;
};
