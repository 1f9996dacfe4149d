#include "platform/host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/clock.h"
#include "platform/host_signals.h"
#include "platform/keyboard.h"
#include "platform/line.h"
#include "platform/line_forms.h"
#include "platform/plain_text.h"
#include "platform/terminal_view.h"

namespace {

// What the line still holds at the end gets this long to leave.
constexpr int kExitSendLimitMs = 2000;
// The alarm: this many bells, this far apart.
constexpr int kAlarmBells = 4;
constexpr int kAlarmGapMs = 250;
// Exit code of a run ended by a repeated signal before it could tidy up.
constexpr int kSignalExitCode = 3;

// Process-wide by nature: the signal handlers set these flags and write to
// the pipe, which every wait of the platform watches.
volatile std::sig_atomic_t g_hangup = 0;
volatile std::sig_atomic_t g_terminate = 0;
int g_signal_pipe[2] = {-1, -1};

// Async-signal-safe. A second request to terminate, while the first has not
// yet been acted on, puts the terminals back and ends the process at once,
// with one line on standard error: whatever holds the door up, the sysop's
// terminal is not left raw.
void OnSignal(int sig) {
  const int saved_errno = errno;
  if (sig == SIGHUP) {
    g_hangup = 1;
  } else if (g_terminate) {
    ViewClose();
    LineRestoreModesNow();
    static const char kSaid[] = "oyez: a second signal to end came before the first was acted on: ended at once\n";
    ssize_t ignored = write(2, kSaid, sizeof kSaid - 1);
    (void)ignored;
    _exit(kSignalExitCode);
  } else {
    g_terminate = 1;
  }
  if (g_signal_pipe[1] >= 0) {
    const char byte = 0;
    ssize_t ignored = write(g_signal_pipe[1], &byte, 1);
    (void)ignored;
  }
  errno = saved_errno;
}

void Catch(int sig) {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // poll() and sleeps still return early
  sigaction(sig, &action, nullptr);
}

// Signals whose default is to end the process: each one ends the run in
// order, as SIGTERM does, so the terminals are put back; so does every
// real-time signal (caught in Start). SIGPIPE and SIGXFSZ are ignored
// instead (a write then fails and says why).
constexpr int kTerminating[] = {SIGTERM, SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2,   SIGALRM, SIGXCPU,
                                SIGVTALRM, SIGPROF, SIGPWR, SIGIO, SIGSTKFLT};

// Faults, and the signals whose default is a core dump like theirs: the
// program cannot go on, but the terminals' modes are put back before the
// signal takes its course (a core dump, a sanitizer's report).
constexpr int kFatal[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// Process-wide by nature: the handlers that were there before, for the
// fault's own course once the terminals are put back.
struct sigaction g_fatal_before[sizeof kFatal / sizeof kFatal[0]];

// Async-signal-safe.
void OnFatalSignal(int sig) {
  ViewClose();
  LineRestoreModesNow();
  for (std::size_t i = 0; i < sizeof kFatal / sizeof kFatal[0]; ++i) {
    if (kFatal[i] == sig) sigaction(sig, &g_fatal_before[i], nullptr);
  }
  // Delivered once this handler returns (a fault recurs there anyway).
  raise(sig);
}

void CatchFatal() {
  for (std::size_t i = 0; i < sizeof kFatal / sizeof kFatal[0]; ++i) {
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(kFatal[i], &action, &g_fatal_before[i]);
  }
}

void OpenSignalPipe() {
  if (g_signal_pipe[0] >= 0) return;
  if (pipe2(g_signal_pipe, O_NONBLOCK | O_CLOEXEC) != 0) g_signal_pipe[0] = g_signal_pipe[1] = -1;
}

// Whatever ends the process, the terminals are put back: the view's, and
// the descriptors of the line that changed their modes.
void RestoreTerminals() {
  ViewClose();
  LineRestoreModesNow();
}

// Process-wide by nature: the guard is the process's exit handler, registered
// once however many hosts a process makes (a test makes several).
void InstallExitGuard() {
  static bool installed = false;
  if (!installed) installed = std::atexit(RestoreTerminals) == 0;
}

bool LineFailure(const std::string& value, const std::string& reason) {
  std::fprintf(stderr, "oyez: %s\n", ShownText("OYEZ_LINE=" + value + ": " + reason).c_str());
  return false;
}

bool SameFile(int a, int b) {
  struct stat sa {}, sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

int HostSignalFd() { return g_signal_pipe[0]; }

void HostDrainSignalFd() {
  if (g_signal_pipe[0] < 0) return;
  char buffer[64];
  while (read(g_signal_pipe[0], buffer, sizeof buffer) > 0) {
  }
}

void Host::Start(int argc, char** argv) {
  args_.assign(argv, argv + argc);
  OpenSignalPipe();
  std::signal(SIGPIPE, SIG_IGN);
  // A file grown past its size limit is a write failure to report, not a
  // reason for the process to die.
  std::signal(SIGXFSZ, SIG_IGN);
  Catch(SIGHUP);
  for (int sig : kTerminating) Catch(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) Catch(sig);
  CatchFatal();
  InstallExitGuard();
  // From the start, so that a refusal before the call also leaves its screen.
  const std::string screen = HostEnv("OYEZ_SCREEN");
  if (!screen.empty()) ScreenDumpSetPath(screen.c_str());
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
      LineChooseCoding(HostEnv("OYEZ_TELNET"), HostEnv("OYEZ_CHARSET"), telnet_by_default, warnings);
  for (const std::string& warning : warnings) std::fprintf(stderr, "oyez: %s\n", ShownText(warning).c_str());
  AttachOpened(line_, line, coding);
  line_.SetHangUpRequest(HostEnv("OYEZ_HANGUP_FILE"));
  if (setting.form != LineForm::kStdio) ShowConsoleBeside(line.in_fd);
  return true;
}

// A terminal on both standard streams shows the console and gives the keys;
// otherwise standard input is a script of keys.
void Host::BeginLocalCall() {
  const std::string line = HostEnv("OYEZ_LINE");
  if (!line.empty() && !local_line_told_) {
    local_line_told_ = true;
    const std::string said = "OYEZ_LINE=" + line + " is not used: the drop file's line speed 0 is a local call";
    std::fprintf(stderr, "oyez: %s\n", ShownText(said).c_str());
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

void HostAlarm() {
  for (int i = 0; i < kAlarmBells; ++i) {
    ViewBell();
    ClockSleepMs(kAlarmGapMs);
  }
}

bool HostHangupSignalled() { return g_hangup != 0; }
bool HostTerminateRequested() { return g_terminate != 0; }

void Host::Finish(Link& line, const CallEnded& end) {
  if (end.reason == CallEnd::kFileFailure)
    std::fprintf(stderr, "oyez: %s\n", ShownText(end.file + ": " + end.why).c_str());
  line.Finish(kExitSendLimitMs);
  ViewRefresh();  // the last words before the end reach the sysop's screen
  ScreenDumpWrite();
  ViewClose();
}
