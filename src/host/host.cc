#include "host/host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

#include "console/keyboard.h"
#include "console/terminal_view.h"
#include "line/line.h"
#include "line/line_forms.h"
#include "os/clock.h"
#include "os/plain_text.h"
#include "os/signals.h"

namespace {

// The settings file, in the door's directory (the working directory).
constexpr const char* kSettingsFile = "oyez.ini";
// What the line still holds at the end gets this long to leave.
constexpr int kExitSendLimitMs = 2000;
// The alarm: this many bells, this far apart.
constexpr int kAlarmBells = 4;
constexpr int kAlarmGapMs = 250;
// Whatever ends the process, the terminals are put back: the view's, and
// the descriptors of the line that changed their modes. Async-signal-safe.
void RestoreTerminals() {
  ViewClose();
  LineRestoreModesNow();
}

bool LineFailure(const std::string& value, const std::string& reason) {
  TellOnStderr("OYEZ_LINE=" + value + ": " + reason);
  return false;
}

bool SameFile(int a, int b) {
  struct stat sa {}, sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

void Host::Start(int argc, char** argv) {
  args_.assign(argv, argv + argc);
  SignalsCatch(RestoreTerminals);
  settings_.Load(kSettingsFile);
  // From the start, so that a refusal before the call also leaves its screen.
  const std::string screen = Setting("screen");
  if (!screen.empty()) ScreenDumpSetPath(screen.c_str());
}

// Once, when the call begins or the run ends before it: by then standard
// error is known not to be the caller's screen.
void Host::TellSettingsProblems() {
  if (settings_told_) return;
  settings_told_ = true;
  for (const std::string& problem : settings_.Problems())
    TellOnStderr(problem);
}

// A BBS that runs the door on a terminal of its own (a pseudo-terminal for
// standard I/O) may hand it the same terminal as standard error: what the
// door tells the sysop there would be drawn on the caller's screen. It goes
// nowhere instead; the log has what the sysop needs.
void Host::KeepStderrOffTheLine(int line_fd) {
  if (!SameFile(2, line_fd)) return;
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_fd < 0) return;
  dup2(null_fd, 2);
  close(null_fd);
}

std::string Host::Argument(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= args_.size()) return "";
  return args_[static_cast<std::size_t>(index)];
}

std::string HostEnv(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// With the caller elsewhere, a terminal on both standard streams is the
// sysop's: it shows the console and gives the local keys.
void Host::ShowConsoleBeside(int line_fd) {
  if (!isatty(0) || !isatty(1) || SameFile(0, line_fd)) return;
  if (!ViewIsOpen()) ViewOpen(0);
  if (keyboard_.Fd() < 0) keyboard_.Attach(0, true);
}

// The caller's line as OYEZ_LINE names it, with the coding its settings
// ask for. On stdio the console stays headless: the terminal, if there is
// one, is the caller's.
bool Host::BeginRemoteCall(const std::string& value) {
  const std::string shown = value.empty() ? "stdio" : value;
  LineSetting setting;
  OpenedLine line;
  std::string reason;
  if (!LineParse(value, setting, reason) || !LineOpen(setting, line, reason)) return LineFailure(shown, reason);
  std::vector<std::string> warnings;
  // A connect-back line leads to the BBS, which speaks telnet to the caller
  // itself: bare bytes there unless OYEZ_TELNET says otherwise.
  const bool telnet_by_default = line.tcp && setting.form != LineForm::kConnect;
  const LineCoding coding =
      LineChooseCoding(Setting("telnet"), Setting("charset"), telnet_by_default, warnings);
  KeepStderrOffTheLine(line.out_fd);
  TellSettingsProblems();
  for (const std::string& warning : warnings) TellOnStderr(warning);
  AttachOpened(line_, line, coding);
  line_.SetHangUpRequest(HostEnv("OYEZ_HANGUP_FILE"));
  if (setting.form != LineForm::kStdio) ShowConsoleBeside(line.in_fd);
  return true;
}

// A terminal on both standard streams shows the console and gives the keys;
// otherwise standard input is a script of keys.
void Host::BeginLocalCall() {
  TellSettingsProblems();
  const std::string line = HostEnv("OYEZ_LINE");
  if (!line.empty() && !local_line_told_) {
    local_line_told_ = true;
    const std::string said = "OYEZ_LINE=" + line + " is not used: the drop file's line speed 0 is a local call";
    TellOnStderr(said);
  }
  const bool terminal = isatty(0) && isatty(1);
  if (terminal && !ViewIsOpen()) ViewOpen(0);
  if (keyboard_.Fd() < 0) keyboard_.Attach(0, terminal);
}

bool Host::BeginCall(bool remote) {
  if (manual_attach_) return true;
  if (!remote) {
    BeginLocalCall();
    return true;
  }
  if (line_.Attached()) return true;  // a second start of the same call keeps its line and keys
  // Standard input is the caller's or the sysop's terminal, never a script.
  keyboard_.Detach();
  return BeginRemoteCall(HostEnv("OYEZ_LINE"));
}

bool Host::ConsoleWatched() const {
  if (watched_ >= 0) return watched_ == 1;
  return manual_attach_ || !line_.Attached() || ViewIsOpen() || ScreenDumpOn();
}

void HostAlarm() {
  for (int i = 0; i < kAlarmBells; ++i) {
    ViewBell();
    ClockSleepMs(kAlarmGapMs);
  }
}


void Host::Finish(Link& line, const CallEnded& end) {
  TellSettingsProblems();
  if (end.reason == CallEnd::kFileFailure)
    TellOnStderr(end.file + ": " + end.why);
  line.Finish(kExitSendLimitMs);
  ViewRefresh();  // the last words before the end reach the sysop's screen
  ScreenDumpWrite();
  ViewClose();
}
