// The door finding the caller's character set by itself (OYEZ_CHARSET=auto),
// on a socket pair, a port it listens on (telnet spoken, and auto there by
// default) and a pseudo-terminal, with fake terminals that move their cursor
// one column for the probe's character, two, never answer it, or answer it
// after the door has stopped waiting.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/door_process.h"
#include "support/loopback.h"

namespace {

using namespace std::string_literals;

const std::string kProbe = "\x1b[s\x1b[1;1H\xc3\xa9\x1b[6n\x1b[1;80H \x1b[6n";
const std::string kUndo = "\x1b[1;1H  \x1b[u";
const std::string kRuleCp437 = "\xc4";
const std::string kRuleUtf8 = "\xe2\x94\x80";

enum class Kind { kUtf8, kCp437, kSilent, kLate, kPlain };
const char* const kKindNames[] = {"one column", "two columns", "never", "late", "plain text"};

// A terminal as far as the door's questions need one: where its cursor is
// after what it was sent, counted as a UTF-8 terminal counts (a column for
// each character) or as a CP437 one does (a column for each byte), and its
// answers to the cursor position requests. The first request is the ANSI
// detection's, the next two the probe's (the late terminal holds back the
// last).
class FakeTerminal {
 public:
  FakeTerminal(Kind kind, bool telnet) : kind_(kind), telnet_(telnet) {}

  // Takes the door's bytes; appends what the terminal answers at once.
  void Take(const std::string& bytes, std::string& replies) {
    for (char c : bytes) Byte(static_cast<unsigned char>(c), replies);
  }

  std::string held;  // the late terminal's answer, not sent yet

 private:
  enum class State { kText, kEsc, kCsi, kIac, kIacOption, kSub, kSubIac };

  void Byte(unsigned char b, std::string& replies) {
    switch (state_) {
      case State::kText:
        if (b == 0xFF && telnet_) state_ = State::kIac;
        else Text(b);
        return;
      case State::kEsc:
        state_ = b == '[' ? State::kCsi : State::kText;
        csi_.clear();
        return;
      case State::kCsi:
        if (b < 0x40 || b > 0x7E) {
          csi_ += static_cast<char>(b);
          return;
        }
        state_ = State::kText;
        return Control(static_cast<char>(b), replies);
      case State::kIac:
        state_ = b >= 251 && b <= 254 ? State::kIacOption : b == 250 ? State::kSub : State::kText;
        if (b == 0xFF) Text(b);
        return;
      case State::kIacOption: state_ = State::kText; return;
      case State::kSub: state_ = b == 0xFF ? State::kSubIac : State::kSub; return;
      case State::kSubIac: state_ = b == 240 ? State::kText : State::kSub; return;
    }
  }

  void Text(unsigned char b) {
    if (b == 27) state_ = State::kEsc;
    else if (b == 8) col_ = std::max(1, col_ - 1);
    else if (b == 13) col_ = 1;
    else if (b == 10) ++row_;
    else if (b >= 0x20 && (kind_ != Kind::kUtf8 || b < 0x80 || b >= 0xC0)) ++col_;
  }

  void Control(char final, std::string& replies) {
    if (final == 'H' || final == 'f') {
      const std::size_t semi = csi_.find(';');
      row_ = std::max(1, std::atoi(csi_.c_str()));
      col_ = semi == std::string::npos ? 1 : std::max(1, std::atoi(csi_.c_str() + semi + 1));
    }
    if (final != 'n' || csi_ != "6") return;
    const std::string answer = "\x1b[" + std::to_string(row_) + ";" + std::to_string(col_) + "R";
    if (++requests_ == 1) {
      if (kind_ != Kind::kPlain) replies += answer;
    } else if (kind_ == Kind::kLate) {
      held = answer;
    } else if (kind_ != Kind::kSilent) {
      replies += answer;
    }
  }

  Kind kind_;
  bool telnet_;
  State state_ = State::kText;
  std::string csi_;
  int row_ = 1, col_ = 1;
  int requests_ = 0;
};

// Reads and lets the terminal answer until text has arrived or seconds pass.
bool Converse(DoorProcess& door, FakeTerminal& terminal, std::size_t& fed, const std::string& text,
              double seconds) {
  for (int slices = static_cast<int>(seconds * 20); slices >= 0; --slices) {
    const bool found = ReadUntil(door, text, 0.05);
    std::string replies;
    terminal.Take(door.received.substr(fed), replies);
    fed = door.received.size();
    Send(door, replies);
    if (found) return true;
  }
  return false;
}

struct Outcome {
  bool title = false, menu = false;
  bool menu_without_a_key = false;  // the late answer was taken as a key
  int status = -1;
  std::string received, errors;
};

// The whole call: to the title screen, past it with a key (the late
// terminal's answer sent first, while the title waits), then Q.
Outcome Call(DoorProcess door, Kind kind, bool telnet) {
  Outcome o;
  FakeTerminal terminal(kind, telnet);
  std::size_t fed = 0;
  o.title = Converse(door, terminal, fed, "cOnTinUe", 20);
  if (o.title && kind == Kind::kLate) {
    Send(door, terminal.held);
    o.menu_without_a_key = Converse(door, terminal, fed, "Your Command", 1.5);
  }
  if (o.title) {
    Send(door, " ");
    o.menu = Converse(door, terminal, fed, "Your Command", 20) && Converse(door, terminal, fed, "]: ", 20);
    Send(door, "q");
    if (Converse(door, terminal, fed, "Press *ANY* Key to Quit: ", 20)) Send(door, "x");
  }
  o.status = WaitForExit(door);
  o.received = door.received;
  o.errors = ReadStderr(door);
  return o;
}

struct Line {
  const char* name;
  DoorProcess door;
  bool telnet = false;
  int slave = -1;
};

Line Open(const std::string& form) {
  const std::string dir = MakeDoorDirectory();
  Line line{form == "socket" ? "socket pair" : form == "tcp" ? "listen: with telnet" : "pty", {}};
  if (form == "socket") line.door = StartDoorOnSocket(dir, {"OYEZ_CHARSET=auto"});
  if (form == "pty") line.door = StartDoorOnPty(dir, &line.slave, {"OYEZ_CHARSET=auto"});
  if (form == "tcp") {  // no setting: auto is listen:'s own
    const int port = FreeLoopbackPort();
    line.door = StartDoorWithLine(dir, {"OYEZ_LINE=listen:" + std::to_string(port)});
    line.telnet = true;
    if (WaitForListener(port)) line.door.caller_fd = ConnectLoopback(port);
  }
  return line;
}

TEST(CharsetProbe, EveryTerminalOnEveryLine) {
  struct Run {
    Line line;
    Kind kind;
    Outcome outcome;
  };
  std::vector<Run> runs;
  for (const char* form : {"socket", "tcp", "pty"})
    for (Kind kind : {Kind::kUtf8, Kind::kCp437, Kind::kSilent, Kind::kLate}) runs.push_back({Open(form), kind, {}});
  runs.push_back({Open("socket"), Kind::kPlain, {}});
  std::vector<std::thread> threads;
  for (Run& run : runs) {  // all at once: their pauses overlap
    threads.emplace_back([&run] { run.outcome = Call(run.line.door, run.kind, run.line.telnet); });
  }
  for (std::thread& t : threads) t.join();

  for (Run& run : runs) {
    SCOPED_TRACE(std::string(run.line.name) + ", " + kKindNames[static_cast<int>(run.kind)]);
    const Outcome& o = run.outcome;
    EXPECT_TRUE(o.title && o.menu) << o.received << o.errors;
    EXPECT_TRUE(o.status >= 0 && WIFEXITED(o.status) && WEXITSTATUS(o.status) == 0);
    EXPECT_FALSE(o.menu_without_a_key) << "the late answer was taken as a key";
    const std::size_t probe = o.received.find(kProbe + kUndo);
    if (run.kind == Kind::kPlain) {
      EXPECT_EQ(o.received.find("\x1b[s"), std::string::npos) << "no probe for plain text";
      EXPECT_NE(o.received.find("ANSi NOT Detected!"), std::string::npos);
      continue;
    }
    ASSERT_NE(probe, std::string::npos) << o.received;
    EXPECT_EQ(o.received.find("\x1b[s", probe + 1), std::string::npos) << "one probe";
    const std::string after = o.received.substr(probe + kProbe.size() + kUndo.size());
    EXPECT_NE(after.find("etected"), std::string::npos);
    if (run.kind == Kind::kUtf8) {
      EXPECT_TRUE(ValidUtf8(after)) << "every screen after the probe in UTF-8";
      EXPECT_NE(after.find(kRuleUtf8), std::string::npos) << "the title's frame";
    } else {
      EXPECT_NE(after.find(kRuleCp437), std::string::npos) << "the title's frame in CP437";
      EXPECT_EQ(after.find(kRuleUtf8), std::string::npos);
    }
    if (run.line.slave >= 0) close(run.line.slave);
  }
}

// --- the stock telnet client in a UTF-8 terminal -------------------------------------

// What the terminal shows, once it shows text (false after seconds).
bool ScreenShows(const std::string& server, const std::string& text, std::string& screen, double seconds = 20) {
  for (int i = static_cast<int>(seconds * 10); i >= 0; --i) {
    screen = Tmux(server, "capture-pane -p -t oyez");
    if (screen.find(text) != std::string::npos) return true;
    usleep(100 * 1000);
  }
  return false;
}

// A sysop follows the README on listen: with no setting, in an ordinary
// UTF-8 terminal: the title's frame shows as box lines.
TEST(CharsetProbe, StockTelnetInAUtf8TerminalShowsTheTitlesFrame) {
  if (access("/usr/bin/telnet", X_OK) != 0 || access("/usr/bin/tmux", X_OK) != 0)
    GTEST_SKIP() << "needs telnet and tmux";
  const int port = FreeLoopbackPort();
  DoorProcess door = StartDoorWithLine(MakeDoorDirectory(), {"OYEZ_LINE=listen:" + std::to_string(port)});
  ASSERT_TRUE(WaitForListener(port));
  const std::string server = "oyez-e2e-" + std::to_string(getpid());
  Tmux(server, "new-session -d -s oyez -x 80 -y 25 'telnet 127.0.0.1 " + std::to_string(port) + "'");
  std::string screen;
  EXPECT_TRUE(ScreenShows(server, "cOnTinUe", screen)) << screen;
  EXPECT_NE(screen.find("\xe2\x94\x8c" + kRuleUtf8 + kRuleUtf8), std::string::npos) << screen;  // ┌──
  EXPECT_NE(screen.find(kRuleUtf8 + "\xe2\x94\x98"), std::string::npos) << screen;              // ─┘
  EXPECT_EQ(screen.find("\xef\xbf\xbd"), std::string::npos) << "no replacement characters: " << screen;
  EXPECT_EQ(screen.find("\xc3\xa9"), std::string::npos) << "the probe's letter was erased: " << screen;
  Tmux(server, "send-keys -t oyez ' '");
  EXPECT_TRUE(ScreenShows(server, "Your Command", screen)) << screen;
  Tmux(server, "send-keys -t oyez q");
  EXPECT_TRUE(ScreenShows(server, "Press *ANY* Key to Quit", screen)) << screen;
  Tmux(server, "send-keys -t oyez x");
  const int status = WaitForExit(door);
  EXPECT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0);
  Tmux(server, "kill-server");
}

}  // namespace
