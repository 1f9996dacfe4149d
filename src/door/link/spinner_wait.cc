/*
 * Turns a bar in one cell, backspacing after each glyph, and looks for a key only between turns,
 * so a key may wait about a second (8 x 120 ms) to be noticed.
 */
#include "door/link/spinner_wait.h"

#include <cstdint>

#include "door/display/colour_codes.h"
#include "door/display/output_core.h"
#include "door/info/door_info.h"
#include "door/link/key_input.h"
#include "host/wait.h"

namespace {

struct Frame {
  std::uint8_t colour;
  const char* glyph;
};

const Frame kSpinner[8] = {{15, "\xB3"}, {11, "/"}, {3, "-"},  {9, "\\"},
                           {1, "\xB3"},  {15, "/"}, {11, "-"}, {3, "\\"}};

}  // namespace

void SpinnerWait(DoorInfo& door) {
  for (;;) {
    door.console.SetCursorVisible(false);
    for (const Frame& f : kSpinner) {
      SetColor(door, f.colour);
      Print(door, f.glyph);
      HostPause(door.line, 120);
      Print(door, "\b");
    }
    // Rests on a white bar with the cursor on it, so later output overwrites it.
    SetColor(door, 15);
    Print(door, "\xB3");
    Print(door, "\b");
    if (KeyReady(door)) break;
    WatchWithoutKey(door);
  }
  door.console.SetCursorVisible(true);
}
