#include "os/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace {

// Exit code of a run ended by a repeated signal before it could tidy up.
constexpr int kSignalExitCode = 3;

// What puts the terminals back, for the handlers.
void (*volatile g_restore)() = nullptr;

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
    if (g_restore) g_restore();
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
  if (g_restore) g_restore();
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

void AtExit() {
  if (g_restore) g_restore();
}

// Process-wide by nature: the guard is the process's exit handler, registered
// once however many times the handlers are installed (a test does it often).
void InstallExitGuard() {
  static bool installed = false;
  if (!installed) installed = std::atexit(AtExit) == 0;
}

}  // namespace

void SignalsCatch(void (*restore)()) {
  g_restore = restore;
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
}

int HostSignalFd() { return g_signal_pipe[0]; }

void HostDrainSignalFd() {
  if (g_signal_pipe[0] < 0) return;
  char buffer[64];
  while (read(g_signal_pipe[0], buffer, sizeof buffer) > 0) {
  }
}

bool HostHangupSignalled() { return g_hangup != 0; }
bool HostTerminateRequested() { return g_terminate != 0; }
