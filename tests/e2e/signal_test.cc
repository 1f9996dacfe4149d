// Every signal that would end the door, sent while it holds a terminal in
// raw mode (the caller's pseudo-terminal line, or the sysop's terminal that
// shows the console in a local call): the terminal's modes are back when
// the process is gone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <tuple>

#include "e2e/door_process.h"
#include "support/terminal_modes.h"

namespace {

// Reads what the door writes until the terminal is raw; false when it
// never is.
bool WaitUntilRaw(DoorProcess& door, int slave) {
  for (int i = 0; i < 400; ++i) {
    termios now{};
    if (tcgetattr(slave, &now) == 0 && (now.c_lflag & (ECHO | ICANON)) == 0) return true;
    ReadUntil(door, "\x01never", 0.05);
  }
  return false;
}

struct Case {
  int sig;
  bool fatal;  // the process ends by the signal itself, after putting the modes back
};

void PrintTo(const Case& c, std::ostream* os) { *os << "signal " << c.sig; }

class SignalEnds : public ::testing::TestWithParam<std::tuple<Case, bool>> {};

TEST_P(SignalEnds, TheTerminalModesAreBack) {
  const Case c = std::get<0>(GetParam());
  const bool local = std::get<1>(GetParam());
  int slave = -1;
  termios before{};
  DoorProcess door = StartDoorOnPty(MakeDoorDirectory(local ? 0 : 2400), &slave, {}, &before);
  ASSERT_GE(slave, 0);
  ASSERT_TRUE(WaitUntilRaw(door, slave));
  kill(door.pid, c.sig);
  for (int i = 0; i < 100; ++i) ReadUntil(door, "\x01never", 0.01);  // keeps the pty from filling
  const int status = WaitForExit(door, 15);
  if (c.fatal) {
    // The signal takes its course: it ends the process, or a sanitizer's
    // handler that was there before reports it and exits.
    EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == c.sig) || (WIFEXITED(status) && WEXITSTATUS(status) != 0))
        << status;
  } else {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;  // as for SIGTERM
  }
  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  ExpectSameTerminalModes(after, before);
  close(slave);
}

std::string CaseName(const ::testing::TestParamInfo<SignalEnds::ParamType>& info) {
  const int sig = std::get<0>(info.param).sig;
  const char* abbrev = sig < SIGRTMIN ? sigabbrev_np(sig) : nullptr;
  const std::string name = abbrev ? abbrev : "RT" + std::to_string(sig - SIGRTMIN);
  return name + (std::get<1>(info.param) ? "Local" : "Remote");
}

INSTANTIATE_TEST_SUITE_P(
    EverySignal, SignalEnds,
    ::testing::Combine(::testing::Values(Case{SIGTERM, false}, Case{SIGINT, false}, Case{SIGQUIT, false},
                                         Case{SIGUSR1, false}, Case{SIGUSR2, false}, Case{SIGALRM, false},
                                         Case{SIGXCPU, false}, Case{SIGVTALRM, false}, Case{SIGPROF, false},
                                         Case{SIGPWR, false}, Case{SIGIO, false}, Case{SIGSTKFLT, false},
                                         Case{SIGRTMIN, false}, Case{SIGRTMIN + 7, false}, Case{SIGRTMAX, false},
                                         Case{SIGSEGV, true}, Case{SIGBUS, true}, Case{SIGFPE, true},
                                         Case{SIGILL, true}, Case{SIGABRT, true}, Case{SIGTRAP, true},
                                         Case{SIGSYS, true}),
                       ::testing::Bool()),
    CaseName);

}  // namespace
