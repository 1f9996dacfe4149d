/*
 * Checks what reaches standard error when the host echoes a console or notes a file failure. The
 * echo tests fill a Console, then run HostShowConsoleNow with descriptor 2 on a pseudo-terminal
 * and compare the text read from its master side. Cases that must stay silent use a blank console,
 * a caller's line, or a standard error that is no terminal.
 */
#include "host/console_echo.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "console/console.h"
#include "line/line.h"
#include "support/fake_link.h"

namespace {

// Standard error on a fresh terminal for the time of one call; gives what
// the terminal received (its line ends as the program wrote them).
template <typename Body>
std::string OnTerminalStderr(Body body) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "no terminal";
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  // The real standard error is kept here and put back after body. Nothing is read until then, so
  // body's output must fit in the terminal's buffer.
  const int saved = dup(2);
  dup2(slave, 2);
  body();
  dup2(saved, 2);
  close(saved);
  close(slave);
  // With nothing left to read, the loop below must end instead of blocking.
  fcntl(master, F_SETFL, O_NONBLOCK);
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
  close(master);
  std::string plain;
  // A terminal by default turns "\n" into "\r\n" on output; dropping the "\r" restores what was
  // written.
  for (char c : got)
    if (c != '\r') plain += c;
  return plain;
}

void Write(Console& console, const std::string& text) { console.WriteBytes(text.data(), text.size()); }

// Byte 7 comes out as a bell, each C4 as the UTF-8 line character E2 94 80, and the empty row
// survives as a second "\n".
TEST(ConsoleEcho, UnshownConsoleGoesToATerminalOnStandardErrorWithoutACallersLine) {
  Line none;
  FakeLink caller;
  Console console;
  console.PutChar(7);
  Write(console, "DORINFO1.DEF Was Not Found..");
  console.WriteLine();
  console.WriteLine();
  Write(console, "\xC4\xC4 end");
  console.WriteLine();
  EXPECT_EQ(OnTerminalStderr([&] { HostShowConsoleNow(none, console); }),
            "\aDORINFO1.DEF Was Not Found..\n\n\xE2\x94\x80\xE2\x94\x80 end\n");
  EXPECT_EQ(OnTerminalStderr([&] { HostShowConsoleNow(caller, console); }), "") << "standard error may be the caller's";
}

TEST(ConsoleEcho, NothingIsEchoedForABlankScreenOrStandardErrorThatIsNoTerminal) {
  Line none;
  Console console;
  EXPECT_EQ(OnTerminalStderr([&] { HostShowConsoleNow(none, console); }), "");
  // The console now has text, so only the kind of standard error can keep it silent: gtest's
  // capture is a file.
  Write(console, "a refusal");
  ::testing::internal::CaptureStderr();
  HostShowConsoleNow(none, console);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(ConsoleEcho, FileNoteIsOneLineNamingTheFileAndTheReason) {
  ::testing::internal::CaptureStderr();
  HostNoteFile("/bbs/node1DORINFO1.DEF", "No such file or directory");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "oyez: /bbs/node1DORINFO1.DEF: No such file or directory\n");
}

}  // namespace
