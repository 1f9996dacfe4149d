#include "host/host.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "support/terminal_modes.h"

#include "console/keyboard.h"
#include "line/line.h"
#include "os/process_info.h"

namespace {

class HostTest : public ::testing::Test {
 protected:
  void TearDown() override { unsetenv("OYEZ_LINE"); }

  Line line;
  Keyboard keyboard;
  Host host{line, keyboard};
};

TEST_F(HostTest, ArgumentsAndEnvironment) {
  char program[] = "oyez", first[] = "/bbs/node1/";
  char* argv[] = {program, first, nullptr};
  const Host started(2, argv, line, keyboard);
  EXPECT_EQ(started.Argument(0), "oyez");
  EXPECT_EQ(started.Argument(1), "/bbs/node1/");
  EXPECT_EQ(started.Argument(2), "");
  EXPECT_EQ(started.Argument(-1), "");
  setenv("OYEZ_LINE", "stdio", 1);
  EXPECT_EQ(HostEnv("OYEZ_LINE"), "stdio");
  EXPECT_EQ(HostEnv("OYEZ_NEVER_SET_ANYWHERE"), "");
}

TEST_F(HostTest, ALineThatCannotBeOpenedIsNamedOnStandardError) {
  setenv("OYEZ_LINE", "carrier-pigeon:7", 1);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(host.BeginCall(true));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.rfind("oyez: OYEZ_LINE=carrier-pigeon:7: ", 0), 0u) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line";
  EXPECT_FALSE(line.Attached());
}

// A test's own line is left as it is: an attached line is kept, and with
// manual attachment nothing is opened at all.
TEST_F(HostTest, ALineAlreadyAttachedOrAttachedByHandIsKept) {
  setenv("OYEZ_LINE", "carrier-pigeon:7", 1);
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  line.Attach(fds[0], fds[0], LineKind::kSocket, true);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(host.BeginCall(true));
  EXPECT_EQ(line.ReadFd(), fds[0]);
  line.Detach();
  host.SetManualAttach(true);
  EXPECT_TRUE(host.BeginCall(true));
  EXPECT_TRUE(host.BeginCall(false));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(line.Attached());
  close(fds[1]);
}

// The console is watched in a local call (its screen is the sysop's) and
// wherever a view or the screen dump shows it; a remote call with neither
// is not; a test that attaches by hand is, unless it says otherwise.
TEST_F(HostTest, WhoWatchesTheConsole) {
  EXPECT_TRUE(host.ConsoleWatched()) << "no line: a local call";
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  line.Attach(fds[0], fds[0], LineKind::kSocket, true);
  EXPECT_FALSE(host.ConsoleWatched()) << "a remote call, no view, no dump";
  host.SetManualAttach(true);
  EXPECT_TRUE(host.ConsoleWatched()) << "attached by hand";
  host.SetConsoleWatched(false);
  EXPECT_FALSE(host.ConsoleWatched()) << "said so";
  line.Detach();
  close(fds[0]);
  close(fds[1]);
}

// Standard input and output are the caller's socket, as a BBS hands them on.
TEST_F(HostTest, RemoteCallOnStdioUsesStandardInputAndOutput) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  const int caller = fds[1];
  ASSERT_EQ(write(caller, "k", 1), 1);
  EXPECT_EXIT(
      {
        dup2(fds[0], 0);
        dup2(fds[0], 1);
        const bool begun = host.BeginCall(true);
        line.Send("R", 1);
        line.SendPending();
        const bool heard = line.DataReady() && line.Receive() == 'k';
        _exit(begun && line.Carrier() && heard ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  char c = 0;
  EXPECT_EQ(read(caller, &c, 1), 1);
  EXPECT_EQ(c, 'R');
  close(fds[0]);
  close(caller);
}

// Without a terminal, a local call's keys are a script on standard input,
// given to the keyboard the host was made on.
TEST_F(HostTest, LocalCallGivesItsKeyboardTheScriptOnStandardInput) {
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  ASSERT_EQ(write(keys[1], "k", 1), 1);
  EXPECT_EXIT(
      {
        dup2(keys[0], 0);
        const bool begun = host.BeginCall(false);
        const bool heard = keyboard.Fd() == 0 && keyboard.KeyPressed() && keyboard.ReadKey() == 'k';
        _exit(begun && heard && !line.Attached() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  close(keys[0]);
  close(keys[1]);
}

TEST_F(HostTest, FinishSendsWhatIsPendingAndPutsTheTerminalBack) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  grantpt(master);
  unlockpt(master);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  termios before{};
  tcgetattr(slave, &before);
  line.Attach(slave, slave, LineKind::kDevice, false);
  line.Send("!", 1);

  host.Finish(line, {CallEnd::kQuit, 0});
  EXPECT_FALSE(line.Attached());
  termios after{};
  tcgetattr(slave, &after);
  ExpectSameTerminalModes(after, before);
  char c = 0;
  EXPECT_EQ(read(master, &c, 1), 1);
  EXPECT_EQ(c, '!');
  close(slave);
  close(master);
}

// Nothing is said where the failure is found; the orderly end names it.
TEST_F(HostTest, FileFailureNamesFileAndReasonAtTheEndAndEndsNonZero) {
  ::testing::internal::CaptureStderr();
  const CallEnded end = FileFailure("OYEZ.LOG", "No space left on device");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(end.reason, CallEnd::kFileFailure);
  EXPECT_NE(end.exit_code, 0);
  ::testing::internal::CaptureStderr();
  host.Finish(line, end);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "oyez: OYEZ.LOG: No space left on device\n");
}

// A second request to end, before the first was acted on, ends the process
// at once with exit code 3 and one line on standard error; a name with an
// ESC in it reaches standard error escaped.
TEST_F(HostTest, ASecondSignalEndsAtOnceAndSaysSo) {
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(err[1], 2);
    char name[] = "oyez";
    char* argv[] = {name, nullptr};
    host.Start(1, argv);
    raise(SIGTERM);  // noted, not yet acted on
    raise(SIGTERM);
    _exit(0);
  }
  close(err[1]);
  std::string said;
  char buf[256];
  for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<std::size_t>(n));
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
  EXPECT_EQ(said, "oyez: a second signal to end came before the first was acted on: ended at once\n");

  ::testing::internal::CaptureStderr();
  host.Finish(line, FileFailure("OYEZ\x1b[2J.LOG", "a symbolic link, not followed"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "oyez: OYEZ\\x1b[2J.LOG: a symbolic link, not followed\n");
}

TEST(ProcessInfo, SystemVersionComesFromTheKernel) {
  std::string name;
  int major = -1, minor = -1;
  HostSystemVersion(name, major, minor);
  EXPECT_EQ(name, "Linux");
  EXPECT_GE(major, 2);
  EXPECT_GE(minor, 0);
}

}  // namespace
