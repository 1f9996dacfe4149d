#include "host/wait.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "console/keyboard.h"
#include "host/host.h"
#include "line/line.h"
#include "os/signals.h"
#include "support/fake_clock.h"
#include "support/loopback.h"
#include "support/own_host.h"

namespace {

timeval ReceiveTimeout(int fd) {
  timeval limit{-1, -1};
  socklen_t size = sizeof limit;
  getsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, &size);
  return limit;
}

void SetReceiveTimeout(int fd, timeval limit) { setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit); }

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// The door's end of a socket pair as the line; the caller's end kept here.
// before_attach sees the door's end first, as the BBS leaves it.
class SocketLine {
 public:
  explicit SocketLine(void (*before_attach)(int) = nullptr) {
    int fds[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    door_ = fds[0];
    caller_ = fds[1];
    if (before_attach) before_attach(door_);
    door.Attach(door_, door_, LineKind::kSocket, false);
  }
  ~SocketLine() {
    door.Detach();
    close(door_);
    close(caller_);
  }
  Line door;
  Keyboard keyboard;
  int caller() const { return caller_; }
  int door_fd() const { return door_; }

  // Bytes the kernel still holds for the door: 0 once the line has read them.
  int Unread() const {
    int n = -1;
    ioctl(door_, FIONREAD, &n);
    return n;
  }

 private:
  int door_ = -1, caller_ = -1;
};

// Runs body in the background after a short delay, while the test's own
// thread is (meant to be) asleep in a wait.
class Later {
 public:
  template <typename F>
  explicit Later(F body)
      : thread_([body] {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          body();
        }) {}
  ~Later() { thread_.join(); }

 private:
  std::thread thread_;
};

TEST(Wait, AByteFromTheCallerEndsTheWaitAndIsTakenIn) {
  SocketLine line;
  {
    Later caller([&] { ASSERT_EQ(write(line.caller(), "k", 1), 1); });
    HostWaitForInput(line.door, line.keyboard, 60000);
  }
  EXPECT_EQ(line.Unread(), 0);  // pumped by the wait, not by what follows
  EXPECT_TRUE(line.door.DataReady());
  EXPECT_EQ(line.door.Receive(), 'k');
}

// The socket is the BBS's: the waits leave its receive timeout and its
// flags as they were, before, during and after the call.
TEST(Wait, ABlockingSocketIsPolledAndLeftAsTheBbsGaveIt) {
  SocketLine line([](int fd) { SetReceiveTimeout(fd, {7, 0}); });
  const int flags = fcntl(line.door_fd(), F_GETFL);
  HostWaitForInput(line.door, line.keyboard, 1);
  HostWaitForInput(line.door, line.keyboard, 60);  // nothing comes
  EXPECT_FALSE(line.door.DataReady());
  {
    Later caller([&] { ASSERT_EQ(write(line.caller(), "k", 1), 1); });
    HostWaitForInput(line.door, line.keyboard, 60000);
  }
  EXPECT_EQ(line.Unread(), 0);
  EXPECT_EQ(line.door.Receive(), 'k');
  EXPECT_EQ(ReceiveTimeout(line.door_fd()).tv_sec, 7);
  EXPECT_EQ(fcntl(line.door_fd(), F_GETFL), flags);
  line.door.Detach();
  EXPECT_EQ(ReceiveTimeout(line.door_fd()).tv_sec, 7);
  EXPECT_EQ(fcntl(line.door_fd(), F_GETFL), flags);
}

// A TCP socket gets keep-alive probes for the call (a caller who silently
// went away is found) and no Nagle (a prompt after a large write goes at
// once), and the settings it came with back at the end.
TEST(Wait, KeepAliveAndNoDelayAreTheCallsAndPutBackAfter) {
  int port = 0;
  const int listener = ListenOnLoopback(&port);
  const int caller = ConnectLoopback(port);
  const int door_end = accept(listener, nullptr, nullptr);
  ASSERT_GE(door_end, 0);
  auto option = [door_end](int level, int name) {
    int on = -1;
    socklen_t size = sizeof on;
    getsockopt(door_end, level, name, &on, &size);
    return on;
  };
  ASSERT_EQ(option(SOL_SOCKET, SO_KEEPALIVE), 0);
  ASSERT_EQ(option(IPPROTO_TCP, TCP_NODELAY), 0);
  Line line;
  line.Attach(door_end, door_end, LineKind::kSocket, false);
  EXPECT_EQ(option(SOL_SOCKET, SO_KEEPALIVE), 1);
  EXPECT_EQ(option(IPPROTO_TCP, TCP_NODELAY), 1);
  line.Detach();
  EXPECT_EQ(option(SOL_SOCKET, SO_KEEPALIVE), 0);
  EXPECT_EQ(option(IPPROTO_TCP, TCP_NODELAY), 0);
  for (int fd : {listener, caller, door_end}) close(fd);
}

// A non-blocking socket is polled, its flag untouched.
TEST(Wait, ANonBlockingSocketIsPolled) {
  SocketLine line(SetNonBlocking);
  {
    Later caller([&] { ASSERT_EQ(write(line.caller(), "k", 1), 1); });
    HostWaitForInput(line.door, line.keyboard, 60000);
  }
  EXPECT_EQ(line.door.Receive(), 'k');
  EXPECT_NE(fcntl(line.door_fd(), F_GETFL) & O_NONBLOCK, 0);
}

TEST(Wait, TheCallerHangingUpEndsTheWait) {
  SocketLine line;
  {
    Later caller([&] { shutdown(line.caller(), SHUT_RDWR); });
    HostWaitForInput(line.door, line.keyboard, 60000);
  }
  EXPECT_FALSE(line.door.CarrierNow());
}

TEST(Wait, PendingOutputLeavesBeforeTheWait) {
  SocketLine line;
  line.door.Send("x", 1);
  HostWaitForInput(line.door, line.keyboard, 0);
  char c = 0;
  EXPECT_EQ(recv(line.caller(), &c, 1, MSG_DONTWAIT), 1);
  EXPECT_EQ(c, 'x');
}

TEST(Wait, AKeyEndsTheWait) {
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  Line none;
  Keyboard keyboard;
  keyboard.Attach(keys[0], false);
  {
    Later sysop([&] { ASSERT_EQ(write(keys[1], "q", 1), 1); });
    HostWaitForInput(none, keyboard, 60000);
  }
  EXPECT_TRUE(keyboard.KeyPressed());
  EXPECT_EQ(keyboard.ReadKey(), 'q');
  close(keys[0]);
  close(keys[1]);
}

TEST(Wait, OnAVirtualClockAnIdleWaitMovesTheClockInstead) {
  FakeClock clock;
  SocketLine line;
  HostWaitForInput(line.door, line.keyboard, 0);
  EXPECT_EQ(clock.slept_ms(), 0);
  HostWaitForInput(line.door, line.keyboard, 1000);
  EXPECT_EQ(clock.slept_ms(), 1000);

  ASSERT_EQ(write(line.caller(), "k", 1), 1);
  HostWaitForInput(line.door, line.keyboard, 1000);  // something came: no time passes
  EXPECT_EQ(clock.slept_ms(), 1000);
  EXPECT_EQ(line.door.Receive(), 'k');
}

TEST(Wait, PauseSendsPendingOutputThenSleepsOnTheClock) {
  FakeClock clock;
  SocketLine line;
  line.door.Send("p", 1);
  HostPause(line.door, 500);
  EXPECT_EQ(clock.slept_ms(), 500);
  char c = 0;
  EXPECT_EQ(recv(line.caller(), &c, 1, MSG_DONTWAIT), 1);
  EXPECT_EQ(c, 'p');
}

TEST(Wait, AWaitOnAHungUpLineDoesNotSpin) {
  FakeClock clock;
  SocketLine line;
  shutdown(line.caller(), SHUT_RDWR);
  line.door.Pump();
  ASSERT_FALSE(line.door.CarrierNow());
  HostWaitForInput(line.door, line.keyboard, 1000);  // returns at once: nothing is left to wait for
  EXPECT_EQ(clock.slept_ms(), 0);
}

// On a line of two pipes, the reader of the door's output going away wakes
// the wait, which takes it from its own poll: the carrier is lost without
// a read of the line.
TEST(Wait, ThePipeReaderGoingAwayWakesTheWaitAndLosesTheCarrier) {
  int to_door[2], to_caller[2];
  ASSERT_EQ(pipe(to_door), 0);
  ASSERT_EQ(pipe(to_caller), 0);
  Line door;
  door.Attach(to_door[0], to_caller[1], LineKind::kStream, true);
  Keyboard keyboard;
  const unsigned long reads = door.ReadCalls();
  {
    Later caller([&] { close(to_caller[0]); });
    HostWaitForInput(door, keyboard, 3000);
  }
  EXPECT_FALSE(door.CarrierNow());
  EXPECT_EQ(door.ReadCalls(), reads);
  door.Detach();
  close(to_door[1]);
}

// --- Signals: each case runs in a child process, whose flags and exit are
// its own. ----------------------------------------------------------------

[[noreturn]] void ExitWith(bool ok) { _exit(ok ? 0 : 1); }

// In the child: a wait that never wakes is ended by the alarm, and the test
// fails on the signal instead of hanging. The signal pipe is shared with the
// parent and every earlier child, so what they left in it is emptied first.
void StartChild() {
  alarm(20);
  OwnHost own;
  own.host.Start(0, nullptr);
  HostDrainSignalFd();
}

bool ExitedNonZero(int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; }

TEST(WaitSignals, TerminateDuringAWaitWakesIt) {
  EXPECT_EXIT(
      {
        StartChild();
        Line none;
        Keyboard keyboard;
        {
          Later bbs([] { kill(getpid(), SIGTERM); });
          HostWaitForInput(none, keyboard, 60000);
        }
        ExitWith(HostTerminateRequested());
      },
      ::testing::ExitedWithCode(0), "");
}

// A signal ends a wait on a socket, though the handlers restart calls.
TEST(WaitSignals, SignalsEndTheWaitOnASocket) {
  for (int sig : {SIGTERM, SIGHUP}) {
    EXPECT_EXIT(
        {
          StartChild();
          SocketLine line;
          {
            Later bbs([sig] { kill(getpid(), sig); });
            HostWaitForInput(line.door, line.keyboard, 60000);
          }
          ExitWith(sig == SIGTERM ? HostTerminateRequested() : !line.door.Carrier());
        },
        ::testing::ExitedWithCode(0), "")
        << sig;
  }
}

TEST(WaitSignals, TerminateJustBeforeAWaitOrPauseIsNotMissed) {
  EXPECT_EXIT(
      {
        StartChild();
        Line none;
        Keyboard keyboard;
        raise(SIGINT);
        HostWaitForInput(none, keyboard, 60000);
        HostPause(none, 60000);
        ExitWith(HostTerminateRequested());
      },
      ::testing::ExitedWithCode(0), "");
}

// The signal pipe wakes a poll that began after the signal came.
TEST(WaitSignals, ASignalJustBeforeTheWaitStillWakesIt) {
  EXPECT_EXIT(
      {
        StartChild();
        Line none;
        Keyboard keyboard;
        raise(SIGHUP);
        HostWaitForInput(none, keyboard, 60000);
        ExitWith(HostHangupSignalled());
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(WaitSignals, HangupIsALostCarrier) {
  EXPECT_EXIT(
      {
        StartChild();
        SocketLine line;
        const bool up = line.door.Carrier();
        raise(SIGHUP);
        HostWaitForInput(line.door, line.keyboard, 60000);  // ends at once: the caller is gone
        ExitWith(up && HostHangupSignalled() && !HostTerminateRequested() &&
                 !line.door.Carrier());
      },
      ::testing::ExitedWithCode(0), "");
}

struct Pty {
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    tcgetattr(slave, &before);
  }
  ~Pty() {
    close(slave);
    close(master);
  }
  bool Restored() const {
    termios now{};
    tcgetattr(slave, &now);
    return now.c_lflag == before.c_lflag && now.c_iflag == before.c_iflag &&
           now.c_oflag == before.c_oflag && now.c_cflag == before.c_cflag &&
           (fcntl(slave, F_GETFL) & O_NONBLOCK) == 0;
  }
  int master = -1, slave = -1;
  termios before{};
};

// The door sees the request at its next wait and ends in order: the host's Finish
// puts the caller's terminal back.
TEST(WaitSignals, TerminateWhileWaitingEndsWithTheTerminalRestored) {
  Pty pty;
  EXPECT_EXIT(
      {
        StartChild();
        OwnHost own;
        Line door;
        door.Attach(pty.slave, pty.slave, LineKind::kDevice, false);
        if (pty.Restored()) ExitWith(false);  // it must have been made raw
        Later bbs([] { kill(getpid(), SIGTERM); });
        HostWaitForInput(door, own.keyboard, 60000);
        if (HostTerminateRequested()) {
          own.host.Finish(door, {CallEnd::kSignalled, 7});
          std::exit(7);
        }
        ExitWith(false);
      },
      ::testing::ExitedWithCode(7), "");
  EXPECT_TRUE(pty.Restored());
}

// The socket is shared with the parent, which sees the timeout it set.
TEST(WaitSignals, SecondTerminatePutsTheSocketsTimeoutBack) {
  SocketLine line([](int fd) { SetReceiveTimeout(fd, {7, 0}); });
  line.door.Detach();
  EXPECT_EXIT(
      {
        StartChild();
        Line door;
        door.Attach(line.door_fd(), line.door_fd(), LineKind::kSocket, false);
        Keyboard keyboard;
        HostWaitForInput(door, keyboard, 60);
        if (ReceiveTimeout(line.door_fd()).tv_sec == 7) ExitWith(false);  // the wait must have changed it
        raise(SIGTERM);
        raise(SIGTERM);
        _exit(0);
      },
      ExitedNonZero, "");
  EXPECT_EQ(ReceiveTimeout(line.door_fd()).tv_sec, 7);
}

// A door held up elsewhere is ended by a second request, terminal restored.
TEST(WaitSignals, SecondTerminateEndsAtOnceWithTheTerminalRestored) {
  Pty pty;
  EXPECT_EXIT(
      {
        StartChild();
        Line door;
        door.Attach(pty.slave, pty.slave, LineKind::kDevice, false);
        raise(SIGTERM);
        raise(SIGTERM);
        _exit(0);
      },
      ExitedNonZero, "");
  EXPECT_TRUE(pty.Restored());
}

}  // namespace
