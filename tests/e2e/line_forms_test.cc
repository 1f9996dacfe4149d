// The real door on every kind of line a BBS hands it: an inherited socket,
// a connection it makes back to the BBS, a port it listens on (with a real
// telnet client as the caller), a serial device (a pseudo-terminal standing
// in for one), and the lines it cannot have.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/terminal_modes.h"

#include "e2e/door_process.h"

namespace {

using namespace std::string_literals;

const char kAnsiAnswer[] = "\x1b[1;1R";
const std::string kColourPrompt = "\x1b[1;37;40m                    Your Command [";
// The server's opening offers: WILL and DO BINARY, WILL ECHO, WILL and DO
// SUPPRESS-GO-AHEAD.
const std::string kOffers = "\xff\xfb\x00\xff\xfd\x00\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03"s;
// A sysop's menu file with CP437 bytes a line could spoil: 255 (telnet's
// IAC), a block, a box line, an accented letter.
const std::string kMenuArt = "MENU[\xff\xdb\xb3\x82]END";

bool ExitedWith(int status, int code) { return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == code; }

void WriteMenuFile(const std::string& dir) { std::ofstream(dir + "/OYEZMENU.ANS", std::ios::binary) << kMenuArt << "\r\n"; }

// Answers the detection query, passes the title screen, waits for the menu.
void ToTheMenu(DoorProcess& door, const std::string& answer = kAnsiAnswer) {
  ASSERT_TRUE(ReadUntil(door, "\x1b[6n")) << "no detection query: " << door.received;
  Send(door, answer);
  ASSERT_TRUE(ReadUntil(door, "cOnTinUe")) << "no title screen";
  Send(door, " ");
  ASSERT_TRUE(ReadUntil(door, "Your Command"));
  ASSERT_TRUE(ReadUntil(door, "]: "));
}

void QuitFromTheMenu(DoorProcess& door) {
  Send(door, "q");
  ASSERT_TRUE(ReadUntil(door, "Press *ANY* Key to Quit: "));
  Send(door, "x");
  EXPECT_TRUE(ExitedWith(WaitForExit(door), 0));
  EXPECT_NE(door.received.find("Now Returning to The Night Owl..."), std::string::npos);
}

void LogOffFromTheMenu(DoorProcess& door) {
  Send(door, "l");
  ASSERT_TRUE(ReadUntil(door, "LogOff? ["));
  Send(door, "y");
  ASSERT_TRUE(ReadUntil(door, "Press Any Key to LogOff: "));
  Send(door, "x");
  EXPECT_TRUE(ExitedWith(WaitForExit(door), 0));
  EXPECT_NE(door.received.find("Goodbye and Thanks for Calling The Night Owl!"), std::string::npos);
}

// After the door has ended: whether the caller's end reads end of file
// (the connection was shut down) rather than nothing at all.
bool CallerSeesEndOfFile(int fd) {
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 300) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return n == 0;
  }
}

std::string Before(const std::string& text, const std::string& marker) { return text.substr(0, text.find(marker)); }

// --- fd:N ---------------------------------------------------------------------------

// The BBS hands the door its end of the caller's socket as descriptor 5
// and keeps a copy of its own, as a BBS does.
struct InheritedCall {
  DoorProcess door;
  int bbs_copy = -1;
};

InheritedCall StartInherited(const std::string& dir) {
  int fds[2];
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  InheritedCall call{StartDoorWithLine(dir, {"OYEZ_LINE=fd:5"}, fds[1], 5), fds[1]};
  call.door.caller_fd = fds[0];
  return call;
}

TEST(InheritedSocket, LogoffHangsUpThoughTheBbsStillHoldsTheSocket) {
  InheritedCall call = StartInherited(MakeDoorDirectory());
  ToTheMenu(call.door);
  EXPECT_NE(call.door.received.find(kColourPrompt), std::string::npos);
  EXPECT_EQ(call.door.received.find('\xff'), std::string::npos) << "no telnet on a local socket";
  LogOffFromTheMenu(call.door);
  EXPECT_TRUE(CallerSeesEndOfFile(call.door.caller_fd)) << "the connection was shut down";
  close(call.bbs_copy);
}

TEST(InheritedSocket, QuitLeavesTheCallerOnline) {
  InheritedCall call = StartInherited(MakeDoorDirectory());
  ToTheMenu(call.door);
  QuitFromTheMenu(call.door);
  EXPECT_FALSE(CallerSeesEndOfFile(call.door.caller_fd)) << "the caller goes back to the BBS";
  close(call.bbs_copy);
}

// Started from the sysop's terminal, the door shows its console there while
// the caller talks on the socket, and puts the terminal back at the end.
TEST(InheritedSocket, SysopsTerminalShowsTheConsoleBesideTheCaller) {
  int master = -1, slave = -1;
  winsize size{25, 80, 0, 0};
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  DoorProcess door = StartDoorWithLine(MakeDoorDirectory(), {"OYEZ_LINE=fd:5"}, fds[1], 5, slave);
  close(fds[1]);
  door.caller_fd = fds[0];
  std::string shown;
  std::atomic<bool> done{false};
  std::thread sysop([&] {
    while (!done) {
      pollfd p{master, POLLIN, 0};
      char buf[4096];
      const ssize_t n = poll(&p, 1, 50) > 0 ? read(master, buf, sizeof buf) : 0;
      if (n > 0) shown.append(buf, static_cast<std::size_t>(n));
    }
  });
  ToTheMenu(door);
  QuitFromTheMenu(door);
  done = true;
  sysop.join();
  // The view draws only changed cells: a line written on a blank screen
  // arrives whole.
  EXPECT_NE(shown.find("Reading "), std::string::npos) << "the console on the sysop's terminal";
  EXPECT_NE(shown.find("DORINFO1.DEF"), std::string::npos);
  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  ExpectSameTerminalModes(after, before);
  close(slave);
  close(master);
}

// Telnet is spoken on an internet socket, not on a local one, unless the
// sysop says otherwise.
TEST(InheritedSocket, TelnetFollowsTheKindOfSocket) {
  const struct {
    bool tcp;
    const char* setting;
    bool telnet;
  } cases[] = {{false, nullptr, false}, {false, "OYEZ_TELNET=1", true}, {true, nullptr, true},
               {true, "OYEZ_TELNET=0", false}};
  std::vector<DoorProcess> doors;
  for (const auto& c : cases) {
    int caller = -1, door_end = -1;
    if (c.tcp) {
      int port = 0;
      const int listener = ListenOnLoopback(&port);
      caller = ConnectLoopback(port);
      door_end = AcceptWithin(listener);
      close(listener);
    } else {
      int fds[2];
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
      caller = fds[0], door_end = fds[1];
    }
    std::vector<std::string> env = {"OYEZ_LINE=fd:5"};
    if (c.setting) env.push_back(c.setting);
    doors.push_back(StartDoorWithLine(MakeDoorDirectory(), env, door_end, 5));
    close(door_end);
    doors.back().caller_fd = caller;
  }
  for (std::size_t i = 0; i < doors.size(); ++i) {
    DoorProcess& door = doors[i];
    const std::string which = std::string(cases[i].tcp ? "tcp " : "local ") + (cases[i].setting ? cases[i].setting : "");
    EXPECT_TRUE(ReadUntil(door, "\x1b[6n")) << which;
    const std::string before = Before(door.received, "\x1b[6n");
    if (cases[i].telnet) EXPECT_EQ(before.substr(0, kOffers.size()), kOffers) << which;
    else EXPECT_EQ(before.find('\xff'), std::string::npos) << which;
    kill(door.pid, SIGTERM);
    EXPECT_GE(WaitForExit(door), 0) << which;
    close(door.caller_fd);
  }
}

// --- every line ------------------------------------------------------------------------

// The detection reads the terminal's answer byte by byte on every kind of
// line, also when the answer comes in pieces.
TEST(EveryLine, AnsiDetectionSeesTheAnswer) {
  const char* const forms[] = {"stdio", "pty", "fd", "tcp"};
  struct Call {
    DoorProcess door;
    int slave = -1, bbs_copy = -1;
  };
  std::vector<Call> calls;
  for (const std::string form : forms) {  // all started first: their pauses overlap
    const std::string dir = MakeDoorDirectory();
    Call call;
    if (form == "stdio") call.door = StartDoorOnSocket(dir);
    if (form == "pty") call.door = StartDoorOnPty(dir, &call.slave);
    if (form == "fd") {
      InheritedCall inherited = StartInherited(dir);
      call.door = inherited.door;
      call.bbs_copy = inherited.bbs_copy;
    }
    if (form == "tcp") {
      int port = 0;
      const int listener = ListenOnLoopback(&port);
      call.door = StartDoorWithLine(dir, {"OYEZ_LINE=tcp:127.0.0.1:" + std::to_string(port)});
      call.door.caller_fd = AcceptWithin(listener);
      close(listener);
    }
    calls.push_back(call);
  }
  for (std::size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(forms[i]);
    DoorProcess& door = calls[i].door;
    ASSERT_GE(door.caller_fd, 0);
    ASSERT_TRUE(ReadUntil(door, "\x1b[6n")) << door.received;
    Send(door, "\x1b[2");
    usleep(20 * 1000);
    Send(door, "4;80R");
  }
  for (std::size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(forms[i]);
    DoorProcess& door = calls[i].door;
    ASSERT_TRUE(ReadUntil(door, "cOnTinUe")) << "no title screen";
    Send(door, " ");
    ASSERT_TRUE(ReadUntil(door, "Your Command"));
    ASSERT_TRUE(ReadUntil(door, "]: "));
    EXPECT_NE(door.received.find(kColourPrompt), std::string::npos) << "ANSI was detected";
    Send(door, "q");
  }
  for (std::size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(forms[i]);
    ASSERT_TRUE(ReadUntil(calls[i].door, "Press *ANY* Key to Quit: "));
    Send(calls[i].door, "x");
  }
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_TRUE(ExitedWith(WaitForExit(calls[i].door), 0)) << forms[i];
    if (calls[i].slave >= 0) close(calls[i].slave);
    if (calls[i].bbs_copy >= 0) close(calls[i].bbs_copy);
  }
}

// --- tcp:HOST:PORT ------------------------------------------------------------------

// The door connects back to a port of the BBS's own; extra_env is added.
DoorProcess ConnectBackDoor(const std::string& dir, const std::string& extra_env = "") {
  int port = 0;
  const int listener = ListenOnLoopback(&port);
  std::vector<std::string> env = {"OYEZ_LINE=tcp:127.0.0.1:" + std::to_string(port)};
  if (!extra_env.empty()) env.push_back(extra_env);
  DoorProcess door = StartDoorWithLine(dir, env);
  door.caller_fd = AcceptWithin(listener);
  close(listener);
  return door;
}

// The BBS speaks telnet to the caller itself and joins the connection to
// the caller: the door sends and takes bare bytes, 255 undoubled.
TEST(ConnectBack, BareBytesByDefault) {
  const std::string dir = MakeDoorDirectory();
  WriteMenuFile(dir);
  DoorProcess door = ConnectBackDoor(dir);
  ASSERT_GE(door.caller_fd, 0) << "the door did not connect back";
  ASSERT_TRUE(ReadUntil(door, "\x1b[6n"));
  EXPECT_EQ(Before(door.received, "\x1b[6n").find('\xff'), std::string::npos) << "no telnet offer";
  ToTheMenu(door);
  EXPECT_NE(door.received.find(kMenuArt), std::string::npos) << "255 sent once";
  QuitFromTheMenu(door);
}

// With OYEZ_TELNET=1 the door speaks telnet there too: a caller's client
// that sends commands between the keys and answers no offer.
TEST(ConnectBack, TelnetOnRequestCallerSeesOnlyDataAndByte255Intact) {
  const std::string dir = MakeDoorDirectory();
  WriteMenuFile(dir);
  DoorProcess door = ConnectBackDoor(dir, "OYEZ_TELNET=1");
  ASSERT_GE(door.caller_fd, 0) << "the door did not connect back";
  ASSERT_TRUE(ReadUntil(door, "\x1b[6n"));
  EXPECT_EQ(door.received.substr(0, kOffers.size()), kOffers);
  // A window size offered and sent, and the detection answer cut by a NOP.
  const std::string naws = "\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0"s;
  ToTheMenu(door, naws + "\x1b[1;\xff\xf1" "1R");
  EXPECT_NE(door.received.find(kColourPrompt), std::string::npos) << "the door saw the answer whole";
  EXPECT_NE(door.received.find("\xff\xfe\x1f"s), std::string::npos) << "DONT NAWS";
  EXPECT_NE(door.received.find("MENU[\xff\xff\xdb\xb3\x82]END"), std::string::npos) << "255 doubled on the wire";
  // Commands alone are no keys: the menu waits on, untouched.
  door.received.clear();
  Send(door, "\xff\xf1\xff\xfa\x18\x00xterm\xff\xf0\xff\xfc\x1f"s);
  EXPECT_FALSE(ReadUntil(door, "]: ", 1.5)) << "the door took a telnet command for a key";
  QuitFromTheMenu(door);
}

// --- listen:PORT ------------------------------------------------------------------------

// A caller's client that resets the connection ends the call.
TEST(Listen, ResetByTheCallerEndsTheCall) {
  const int port = FreeLoopbackPort();
  DoorProcess door = StartDoorWithLine(MakeDoorDirectory(), {"OYEZ_LINE=listen:" + std::to_string(port)});
  ASSERT_TRUE(WaitForListener(port));
  door.caller_fd = ConnectLoopback(port);
  ASSERT_GE(door.caller_fd, 0);
  ToTheMenu(door);
  const linger reset{1, 0};
  setsockopt(door.caller_fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  close(door.caller_fd);
  door.caller_fd = -1;
  EXPECT_TRUE(ExitedWith(WaitForExit(door), 0));
}

// The sysop tries the door with the stock telnet client, in a terminal of
// its own.
TEST(Listen, StockTelnetClientGetsColourAndSendsSingleKeysWithoutLocalEcho) {
  if (access("/usr/bin/telnet", X_OK) != 0) GTEST_SKIP() << "no telnet client installed";
  const std::string dir = MakeDoorDirectory();
  WriteMenuFile(dir);
  const int port = FreeLoopbackPort();
  DoorProcess door = StartDoorWithLine(dir, {"OYEZ_LINE=listen:" + std::to_string(port)});
  ASSERT_TRUE(WaitForListener(port));

  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const pid_t telnet = fork();
  if (telnet == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0), dup2(slave, 1), dup2(slave, 2);
    for (int fd = 3; fd < 256; ++fd) close(fd);
    setenv("TERM", "ansi", 1);
    execl("/usr/bin/telnet", "telnet", "127.0.0.1", std::to_string(port).c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  DoorProcess terminal;  // what the telnet client shows, and the keys typed at it
  terminal.pid = telnet;
  terminal.caller_fd = master;
  ToTheMenu(terminal);
  EXPECT_NE(terminal.received.find(kColourPrompt), std::string::npos) << "the menu in colour";
  EXPECT_NE(terminal.received.find(kMenuArt), std::string::npos) << "255 reaches the caller as one byte";
  termios t{};
  ASSERT_EQ(tcgetattr(slave, &t), 0);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u) << "character at a time, no local echo";
  // One key, no Enter, is enough for the door to answer.
  Send(terminal, "q");
  ASSERT_TRUE(ReadUntil(terminal, "Press *ANY* Key to Quit: "));
  Send(terminal, "x");
  EXPECT_TRUE(ExitedWith(WaitForExit(door), 0));
  EXPECT_TRUE(ReadUntil(terminal, "Now Returning to The Night Owl..."));
  WaitForExit(terminal, 5);
  close(slave);
  close(master);
}

// --- a serial device ----------------------------------------------------------------------

// A pseudo-terminal stands in for the port; the caller's terminal speaks
// UTF-8.
TEST(SerialDevice, Utf8CallerGetsTheGlyphsAndTheDeviceIsPutBack) {
  const std::string dir = MakeDoorDirectory();
  WriteMenuFile(dir);
  int master = -1, slave = -1;
  char name[128];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  DoorProcess door = StartDoorWithLine(dir, {"OYEZ_LINE="s + name, "OYEZ_CHARSET=utf-8"});
  door.caller_fd = master;
  ASSERT_TRUE(ReadUntil(door, "\x1b[6n"));
  termios during{};
  tcgetattr(slave, &during);
  EXPECT_EQ(during.c_lflag & (ECHO | ICANON | ISIG), 0u) << "raw for the call";
  ToTheMenu(door);
  EXPECT_NE(door.received.find("MENU[\xc2\xa0\xe2\x96\x88\xe2\x94\x82\xc3\xa9]END"), std::string::npos);
  EXPECT_NE(door.received.find("\xe2\x94\x82"), std::string::npos);
  QuitFromTheMenu(door);
  EXPECT_TRUE(ValidUtf8(door.received)) << "every screen in UTF-8";
  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  ExpectSameTerminalModes(after, before);
  close(slave);
  close(master);
}

TEST(SerialDevice, CarrierLostWhenTheOtherEndGoes) {
  int master = -1, slave = -1;
  char name[128];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  DoorProcess door = StartDoorWithLine(MakeDoorDirectory(), {"OYEZ_LINE="s + name});
  door.caller_fd = master;
  ToTheMenu(door);
  close(master);
  door.caller_fd = -1;
  EXPECT_TRUE(ExitedWith(WaitForExit(door), 0));
  close(slave);
}

// --- lines the door cannot have ------------------------------------------------------------

// Each is one line on standard error, then the door runs as with a driver
// that does not answer: the first wait for a key ends the call.
TEST(BadLine, OneLineOnStandardErrorAndAnOrderlyEnd) {
  int taken_port = 0;
  const int taken = ListenOnLoopback(&taken_port);
  const std::string values[] = {"carrier-pigeon:7", "fd:57", "/dev/oyez-no-such-device",
                                "listen:" + std::to_string(taken_port),
                                "tcp:127.0.0.1:" + std::to_string(FreeLoopbackPort())};
  std::vector<DoorProcess> doors;
  for (const std::string& value : values) doors.push_back(StartDoorWithLine(MakeDoorDirectory(), {"OYEZ_LINE=" + value}));
  for (std::size_t i = 0; i < doors.size(); ++i) {
    EXPECT_TRUE(ExitedWith(WaitForExit(doors[i], 15), 0)) << values[i];
    const std::string said = ReadStderr(doors[i]);
    EXPECT_EQ(said.rfind("oyez: OYEZ_LINE=" + values[i] + ": ", 0), 0u) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
  }
  close(taken);
}

TEST(BadLine, NoCallerOnTheListeningPortAndTheBbsEndsTheDoor) {
  const int port = FreeLoopbackPort();
  DoorProcess door = StartDoorWithLine(MakeDoorDirectory(), {"OYEZ_LINE=listen:" + std::to_string(port)});
  ASSERT_TRUE(WaitForListener(port));
  kill(door.pid, SIGTERM);
  const int status = WaitForExit(door, 5);
  EXPECT_GE(status, 0) << "the wait for a caller gave way";
  EXPECT_NE(ReadStderr(door).find("oyez: OYEZ_LINE=listen:"), std::string::npos);
}

}  // namespace
