#include "door/link/terminal_probe.h"

#include <cstdint>
#include <string>

#include "door/display/output_core.h"
#include "door/info/door_info.h"
#include "door/link/key_input.h"
#include "platform/clock.h"
#include "platform/key_decoder.h"

namespace {

// U+00E9 in UTF-8 at row 1, column 1, then the request.
constexpr char kProbe[] = "\x1b[s\x1b[1;1H\xC3\xA9\x1b[6n";
// Both cells the character may have taken, blanked; the cursor put back.
constexpr char kUndo[] = "\x1b[1;1H  \x1b[u";

constexpr std::size_t kAnswerMax = 16;

// The column of the terminal's answer, or 0 when none came in time. The
// caller's other bytes meanwhile are read and dropped, as detection does.
int AwaitColumn(DoorInfo& door) {
  const std::int64_t deadline = ClockMonotonicMs() + kTerminalProbeMs;
  std::string answer;  // from the latest ESC on
  while (door.Call.LinkUp && ClockMonotonicMs() < deadline) {
    const char k = PollKey(door);
    if (k == 27) answer.clear();
    else if (answer.empty() || k == '\0') continue;
    answer += k;
    int row = 0, column = 0;
    if (KeyPositionReport(answer, row, column)) return column;
    if (answer.size() >= kAnswerMax) answer.clear();
  }
  return 0;
}

}  // namespace

void ProbeTerminal(DoorInfo& door) {
  if (DoorGate(door) != kResultDone || !CallerOnline(door) || !door.line.CharsetUndecided()) return;
  const bool release = door.Switches.IdleRelease;
  door.Switches.IdleRelease = false;  // each pass waits only about a millisecond
  SendToCaller(door, kProbe, sizeof kProbe - 1);
  const int column = AwaitColumn(door);
  door.Switches.IdleRelease = release;
  if (column == 0) ++door.Call.AnswersOwed;
  door.line.DecideCharset(column == 2);
  SendToCaller(door, kUndo, sizeof kUndo - 1);
}
