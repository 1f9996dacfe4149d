#include "door/link/ansi_detect.h"

#include "door/display/output_core.h"
#include "door/info/door_info.h"
#include "door/link/key_input.h"

bool DetectAnsi(DoorInfo& door) {
  if (DoorGate(door) != kResultDone) return false;
  bool escape = false, bracket = false, letter_r = false;
  const bool release = door.Switches.IdleRelease;
  door.Switches.IdleRelease = false;  // each pass waits only about a millisecond
  RemoteWriteLn(door, "\x1b[6n\b\b\b\b", 0);
  for (unsigned passes = 0; passes <= door.Switches.DetectPolls; ++passes) {
    const char k = PollKey(door);
    escape = escape || k == 27;
    bracket = bracket || k == '[';
    letter_r = letter_r || k == 'R';
    if (escape && bracket && letter_r) break;
  }
  door.Switches.IdleRelease = release;
  // A terminal that said nothing in time may still answer: its report is
  // owed, and swallowed when it comes instead of reaching the menu as keys.
  if (!escape && CallerOnline(door)) ++door.Call.AnswersOwed;
  return escape && bracket && letter_r;
}
