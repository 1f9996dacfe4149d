#include "door/link/terminal_probe.h"

#include <cstdint>
#include <string>
#include <vector>

#include "door/display/output_core.h"
#include "door/info/door_info.h"
#include "door/link/key_input.h"
#include "os/clock.h"
#include "text/key_decoder.h"

namespace {

constexpr char kSave[] = "\x1b[s";
// U+00E9 in UTF-8 at row 1, column 1, then the request.
constexpr char kCharsetQuestion[] = "\x1b[1;1H\xC3\xA9\x1b[6n";
// A blank in the last column of row 1, then the request.
constexpr char kLayoutQuestion[] = "\x1b[1;80H \x1b[6n";
// Both cells the character may have taken, blanked (the layout's cell is
// blank already).
constexpr char kCharsetUndo[] = "\x1b[1;1H  ";
constexpr char kRestore[] = "\x1b[u";

constexpr std::size_t kAnswerMax = 16;

struct Report {
  int row = 0, column = 0;
};

// Up to count cursor position reports, in the order they come, within the
// probe's time. The caller's other bytes meanwhile are read and dropped,
// as detection does.
std::vector<Report> AwaitReports(DoorInfo& door, std::size_t count) {
  const std::int64_t deadline = ClockMonotonicMs() + kTerminalProbeMs;
  std::vector<Report> reports;
  std::string answer;  // from the latest ESC on
  while (reports.size() < count && door.Call.LinkUp && ClockMonotonicMs() < deadline) {
    const char k = PollKey(door);
    if (k == 27) answer.clear();
    else if (answer.empty() || k == '\0') continue;
    answer += k;
    Report r;
    if (KeyPositionReport(answer, r.row, r.column)) {
      reports.push_back(r);
      answer.clear();
    }
    if (answer.size() >= kAnswerMax) answer.clear();
  }
  return reports;
}

// The console's layout is what a terminal has that wraps at once within
// 80 columns.
bool LaysOutOtherwise(const Report& r) { return (r.row == 1 && r.column == 80) || r.column > 80; }

}  // namespace

void ProbeTerminal(DoorInfo& door) {
  if (DoorGate(door) != kResultDone || !CallerOnline(door)) return;
  const bool charset = door.line.CharsetUndecided();
  const std::string questions = std::string(kSave) + (charset ? kCharsetQuestion : "") + kLayoutQuestion;
  const bool release = door.Switches.IdleRelease;
  door.Switches.IdleRelease = false;  // each pass waits only about a millisecond
  SendToCaller(door, questions.data(), questions.size());
  const std::size_t asked = charset ? 2 : 1;
  const std::vector<Report> reports = AwaitReports(door, asked);
  door.Switches.IdleRelease = release;
  door.Call.AnswersOwed = static_cast<std::uint8_t>(door.Call.AnswersOwed + asked - reports.size());
  if (charset) door.line.DecideCharset(!reports.empty() && reports[0].column == 2);
  const std::string undo = std::string(charset ? kCharsetUndo : "") + kRestore;
  SendToCaller(door, undo.data(), undo.size());
  if (reports.size() == asked && LaysOutOtherwise(reports.back())) door.line.MatchConsoleLayout();
}
