#include "door/link/spinner_wait.h"

#include <cstdint>

#include "door/display/colour_codes.h"
#include "door/display/output_core.h"
#include "door/link/key_input.h"
#include "platform/wait.h"
#include "util/clock_strings.h"

namespace {

struct Frame {
  std::uint8_t colour;
  const char* glyph;
};

const Frame kSpinner[8] = {{15, "\xB3"}, {11, "/"}, {3, "-"},  {9, "\\"},
                           {1, "\xB3"},  {15, "/"}, {11, "-"}, {3, "\\"}};

}  // namespace

void SpinnerWait() {
  for (;;) {
    HideCursor();
    for (const Frame& f : kSpinner) {
      SetColor(f.colour);
      Print(f.glyph);
      HostPause(120);
      Print("\b");
    }
    SetColor(15);
    Print("\xB3");
    Print("\b");
    if (KeyReady()) break;
    WatchWithoutKey();
  }
  ShowCursor();
}
