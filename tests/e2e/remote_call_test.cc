// The real door, started as a BBS starts it, with the test as the caller on
// its standard input and output.
#include <gtest/gtest.h>

#include "support/terminal_modes.h"
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/door_process.h"

namespace {

const char kAnsiAnswer[] = "\x1b[12;40R";

// The menu's command prompt, byte for byte, as an ANSI caller receives it.
const std::string kAnsiPrompt =
    "\x1b[1;37;40m                    Your Command [\x1b[1;32;40mR"
    "\x1b[0;40m,\x1b[1;32;40mW\x1b[0;40m,\x1b[1;32;40mQ\x1b[0;40m,\x1b[1;32;40mL"
    "\x1b[0;40m,\x1b[1;32;40m?\x1b[1;37;40m]: ";

bool ExitedWith(int status, int code) { return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == code; }

// Passes the title screen and waits for the menu's prompt.
void PastTheTitle(DoorProcess& door) {
  EXPECT_TRUE(ReadUntil(door, "cOnTinUe")) << "no title screen";
  Send(door, " ");
  EXPECT_TRUE(ReadUntil(door, "Your Command"));
  EXPECT_TRUE(ReadUntil(door, "]: ")) << door.received;
}

// Starts a remote ANSI call and brings it to the menu prompt.
DoorProcess CallerAtTheMenu(const std::string& dir) {
  DoorProcess door = StartDoorOnSocket(dir);
  EXPECT_TRUE(ReadUntil(door, "\x1b[6n")) << "no detection query";
  Send(door, kAnsiAnswer);
  PastTheTitle(door);
  return door;
}

TEST(RemoteCall, MenuArrivesInAnsiAndQuitReturnsToTheBbs) {
  DoorProcess door = CallerAtTheMenu(MakeDoorDirectory());
  EXPECT_NE(door.received.find(kAnsiPrompt), std::string::npos);
  EXPECT_NE(door.received.find("OYEZ /*/ Crierwall Door For RemoteAccess"), std::string::npos);
  Send(door, "q");
  ASSERT_TRUE(ReadUntil(door, "Press *ANY* Key to Quit: "));
  Send(door, "x");
  EXPECT_TRUE(ExitedWith(WaitForExit(door), 0));
  EXPECT_NE(door.received.find("Now Returning to The Night Owl..."), std::string::npos);
}

// With nobody watching its console the door draws only the end of a long
// menu file; the caller cannot tell: every byte of the call is the same as
// with the screen dump watching (and the whole file drawn).
TEST(RemoteCall, ALongMenuReachesTheCallerAsWhenTheConsoleIsWatched) {
  // Blinking set by the start alone, then the colours the prompt begins
  // with set at the end: only the whole file tells the prompt to turn the
  // blinking off.
  std::string menu = "\x1b[5;44m";
  for (int i = 0; i < 3000; ++i) menu += std::string(60, static_cast<char>(0xB0 + i % 3)) + "\r\n";
  for (int i = 0; i < 100; ++i) menu += "\x1b[3" + std::to_string(i % 8) + "mline " + std::to_string(i) + "\r\n";
  menu += "\x1b[1;37;40m";
  std::string received[2];
  for (bool watched : {true, false}) {
    const std::string dir = MakeDoorDirectory();
    {
      std::ofstream(dir + "/OYEZMENU.ANS", std::ios::binary) << menu;
    }
    DoorProcess door = StartDoorOnSocket(dir, watched ? std::vector<std::string>{"OYEZ_SCREEN=" + dir + "/screen.txt"}
                                                      : std::vector<std::string>{});
    ASSERT_TRUE(ReadUntil(door, "\x1b[6n"));
    Send(door, kAnsiAnswer);
    PastTheTitle(door);
    std::string& all = received[watched ? 1 : 0];
    // Each answer once what it answers has come whole.
    auto answer = [&](const std::string& key, const char* until) {
      all += door.received;
      door.received.clear();
      Send(door, key);
      return ReadUntil(door, until, 30);
    };
    ASSERT_TRUE(answer("x", "line 99")) << "the menu again";
    ASSERT_TRUE(ReadUntil(door, "]: "));
    ASSERT_TRUE(answer("q", "Press *ANY* Key to Quit: "));
    all += door.received;
    door.received.clear();
    Send(door, "x");
    EXPECT_TRUE(ExitedWith(WaitForExit(door), 0));
    all += door.received;
    EXPECT_EQ(ReadWhole(dir + "/screen.txt").empty(), !watched);
  }
  EXPECT_NE(received[0].find(menu), std::string::npos);
  EXPECT_TRUE(received[0] == received[1]) << "the calls part at byte "
                                          << std::mismatch(received[0].begin(), received[0].end(), received[1].begin(),
                                                           received[1].end()).first - received[0].begin();
}

TEST(RemoteCall, SilentTerminalIsTakenForPlainText) {
  DoorProcess door = StartDoorOnSocket(MakeDoorDirectory());
  ASSERT_TRUE(ReadUntil(door, "ANSi NOT Detected!", 15));
  PastTheTitle(door);
  ASSERT_TRUE(ReadUntil(door, "Your Command [R,W,Q,L,?]: "));
  EXPECT_EQ(door.received.find("\x1b[1;37;40m"), std::string::npos) << "no colour codes for plain text";
  Send(door, "Q");
  ASSERT_TRUE(ReadUntil(door, "Press *ANY* Key to Quit: "));
  Send(door, " ");
  EXPECT_TRUE(ExitedWith(WaitForExit(door), 0));
}

TEST(RemoteCall, HangUpAtTheMenuEndsTheDoor) {
  DoorProcess door = CallerAtTheMenu(MakeDoorDirectory());
  close(door.caller_fd);
  door.caller_fd = -1;
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 500 && !ended; ++i) {
    ended = waitpid(door.pid, &status, WNOHANG) == door.pid;
    usleep(10000);
  }
  if (!ended) kill(door.pid, SIGKILL);
  ASSERT_TRUE(ended) << "the door kept running after the hang-up";
  EXPECT_TRUE(ExitedWith(status, 0));
}

TEST(RemoteCall, SighupFromTheBbsEndsTheCall) {
  DoorProcess door = CallerAtTheMenu(MakeDoorDirectory());
  kill(door.pid, SIGHUP);
  EXPECT_TRUE(ExitedWith(WaitForExit(door), 0));
}

TEST(RemoteCall, SurvivesEveryByteAtThePrompt) {
  DoorProcess door = CallerAtTheMenu(MakeDoorDirectory());
  const std::string commands = "QqLlWwRr?";
  for (int b = 0; b < 256; ++b) {
    if (commands.find(static_cast<char>(b)) != std::string::npos) continue;
    // Each key draws the menu again (and the menu drops type-ahead), so
    // every byte is sent at a fresh prompt.
    door.received.clear();
    Send(door, std::string(1, static_cast<char>(b)));
    if (b == 0) continue;  // NUL is no key: the prompt keeps waiting
    ASSERT_TRUE(ReadUntil(door, "]: ")) << "no new prompt after byte " << b;
  }
  Send(door, "Q");
  ASSERT_TRUE(ReadUntil(door, "Press *ANY* Key to Quit: "));
  Send(door, "x");
  EXPECT_TRUE(ExitedWith(WaitForExit(door), 0));
}

TEST(RemoteCall, PseudoTerminalLineIsRestored) {
  int slave = -1;
  termios before{};
  DoorProcess door = StartDoorOnPty(MakeDoorDirectory(), &slave, {}, &before);
  ASSERT_GE(slave, 0);
  ASSERT_TRUE(ReadUntil(door, "\x1b[6n"));
  termios during{};
  tcgetattr(slave, &during);
  EXPECT_EQ(during.c_lflag & (ECHO | ICANON | ISIG), 0u) << "the caller's terminal is raw for the call";
  Send(door, kAnsiAnswer);
  PastTheTitle(door);
  Send(door, "q");
  ASSERT_TRUE(ReadUntil(door, "Press *ANY* Key to Quit: "));
  Send(door, "x");
  EXPECT_TRUE(ExitedWith(WaitForExit(door), 0));
  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  ExpectSameTerminalModes(after, before);
  close(slave);
}

}  // namespace
