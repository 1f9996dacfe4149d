// A whole call on a terminal of the VT family (the stock telnet client in
// tmux), at 80 x 25 and in a wider window, compared cell for cell
// (characters and colours) with the door's own console, which the door
// draws on the sysop's terminal (another tmux window) beside the call.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/door_process.h"
#include "support/loopback.h"

namespace {

// One cell as a PC screen has it: the character (UTF-8) and its colours.
struct Cell {
  // An untouched cell is a space in 7 on 0, so whatever a dump leaves out compares as plain black
  // background.
  std::string ch = " ";
  int fg = 7, bg = 0;
  bool blink = false;
  bool operator==(const Cell& o) const {
    // A blank shows its background only; a character in its background's
    // colour does not show at all.
    const bool blank = ch == " " || fg == bg, other_blank = o.ch == " " || o.fg == o.bg;
    // As soon as either cell is blank, both must be, and then the background alone decides: a
    // space in 7/4 equals an 'X' in 4/4, but a space in 7/0 differs from an 'A' in 7/0.
    if (blank || other_blank) return blank && other_blank && bg == o.bg;
    return ch == o.ch && fg == o.fg && bg == o.bg && blink == o.blink;
  }
};

using Screen = std::vector<std::vector<Cell>>;

// Applies the parameters of one SGR sequence to the caller's running attributes, which carry on
// from sequence to sequence. Bold stays apart from fg, so that it can be switched off or outlive a
// change of colour: "1;31" leaves fg 1 with bold set, which Cells later turns into 9. Codes not
// listed here change nothing.
void TakeSgr(const std::string& params, int& fg, int& bg, bool& bold, bool& blink) {
  std::vector<int> ps;
  std::size_t at = 0;
  for (;;) {
    const std::size_t semi = params.find(';', at);
    // An empty parameter reads as 0, so a bare ESC [ m is a reset. For the last one semi is npos,
    // and substr cuts the oversized count at the end of the string.
    ps.push_back(std::atoi(params.substr(at, semi - at).c_str()));
    if (semi == std::string::npos) break;
    at = semi + 1;
  }
  for (std::size_t i = 0; i < ps.size(); ++i) {
    const int p = ps[i];
    if (p == 0) fg = 7, bg = 0, bold = blink = false;
    else if (p == 1) bold = true;
    else if (p == 22) bold = false;
    else if (p == 5) blink = true;
    else if (p == 25) blink = false;
    else if (p >= 30 && p <= 37) fg = p - 30;
    else if (p == 39) fg = 7;
    else if (p >= 90 && p <= 97) fg = p - 90 + 8;
    else if (p >= 40 && p <= 47) bg = p - 40;
    else if (p == 49) bg = 0;
    else if (p >= 100 && p <= 107) bg = p - 100 + 8;
    else if ((p == 38 || p == 48) && i + 2 < ps.size() && ps[i + 1] == 5) {
      (p == 38 ? fg : bg) = ps[i + 2];
      // The two operands are used up here; otherwise the 5 in "38;5;1" would be read again as
      // blink and the 1 as bold.
      i += 2;
    }
  }
}

// A capture-pane -e dump: rows 1-24, columns 1-80.
Screen Cells(const std::string& dump) {
  Screen screen(24, std::vector<Cell>(80));
  // The attributes live outside the loop, so a colour set on one row still holds on the next until
  // a sequence changes it.
  int fg = 7, bg = 0;
  bool bold = false, blink = false;
  std::size_t row = 0, col = 0;
  for (std::size_t i = 0; i < dump.size() && row < 24;) {
    const char c = dump[i];
    if (c == '\n') {
      ++row, col = 0, ++i;
    } else if (c == '\x1b') {
      // Parameters start two bytes on, past ESC and its bracket, and run to the first byte from
      // 0x40 to 0x7e. Sequences not ending in 'm' are skipped, and one cut off by the end of the
      // dump ends the loop.
      std::size_t end = i + 2;
      while (end < dump.size() && !(dump[end] >= 0x40 && dump[end] <= 0x7e)) ++end;
      if (end < dump.size() && dump[end] == 'm') TakeSgr(dump.substr(i + 2, end - i - 2), fg, bg, bold, blink);
      i = end + 1;
    } else {
      // Continuation bytes (10xxxxxx) join their lead byte, so the three bytes E2 94 80 fill one
      // cell and move col by one.
      std::size_t n = 1;
      while (i + n < dump.size() && (static_cast<unsigned char>(dump[i + n]) & 0xC0) == 0x80) ++n;
      // Columns past 80 are counted but not stored, which lets a wider window through. Bold
      // brightens the low eight colours only: 3 becomes 11, while 11 stays 11.
      if (col < 80) screen[row][col] = {dump.substr(i, n), fg < 8 && bold ? fg + 8 : fg, bg, blink};
      ++col, i += n;
    }
  }
  return screen;
}

// The cells that differ, "" when none.
std::string Differences(const Screen& caller, const Screen& console) {
  std::string out;
  for (std::size_t r = 0; r < 24; ++r)
    for (std::size_t c = 0; c < 80; ++c) {
      const Cell& a = caller[r][c];
      const Cell& b = console[r][c];
      if (a == b) continue;
      // The limit is tested before a line is added, so the report holds whole lines and is never
      // empty when a cell differs.
      if (out.size() < 600)
        out += "row " + std::to_string(r + 1) + " col " + std::to_string(c + 1) + ": caller '" + a.ch + "' " +
               std::to_string(a.fg) + "/" + std::to_string(a.bg) + ", console '" + b.ch + "' " +
               std::to_string(b.fg) + "/" + std::to_string(b.bg) + "\n";
    }
  return out;
}

// Holds one tmux server with two sessions, "sysop" running the door and "caller" running telnet;
// the destructor kills the server and both sessions with it.
class Call {
 public:
  Call(const std::string& server, int columns, int rows) : server_(server) {
    const std::string dir = MakeDoorDirectory();
    const std::string share = std::string(std::getenv("OYEZ_SOURCE")) + "/share/";
    for (const char* help : {"OYEZHELP.ANS", "OYEZHELP.ASC"})
      EXPECT_EQ(std::system(("cp " + share + help + " " + dir + "/").c_str()), 0);
    // A server left under the same name would make new-session fail on a session that already
    // exists.
    Tmux(server, "kill-server");
    const int port = FreeLoopbackPort();
    // The sysop's terminal: the door started on it shows its console there.
    Tmux(server, "new-session -d -s sysop -x 80 -y 25 'cd " + dir + " && RA=/bbs OYEZ_LINE=listen:" +
                     std::to_string(port) + " exec " + std::getenv("OYEZ_BINARY") + " " + dir + "/'");
    // Telnet is started after this wait because it needs a listening port. The outcome is kept for
    // ready(), which the test checks before sending keys.
    ready_ = WaitForListener(port);
    Tmux(server, "new-session -d -s caller -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
                     " 'telnet 127.0.0.1 " + std::to_string(port) + "'");
  }
  ~Call() { Tmux(server_, "kill-server"); }

  bool ready() const { return ready_; }
  void Keys(const std::string& keys) { Tmux(server_, "send-keys -t caller " + keys); }

  // Once the console shows text, the caller's screen is given a moment to
  // show the same; "" when every cell agrees, else what differs.
  std::string CompareWhen(const std::string& text) {
    std::string console;
    // Up to 100 looks, 100 ms apart, or about ten seconds. The capture has no -e, since colour
    // sequences inside the text would defeat the search.
    for (int i = 0; i < 100 && console.find(text) == std::string::npos; ++i) {
      usleep(100 * 1000);
      console = Tmux(server_, "capture-pane -p -t sysop");
    }
    if (console.find(text) == std::string::npos) return "the console never showed " + text + ":\n" + console;
    std::string differences;
    for (int i = 0; i < 20; ++i) {
      usleep(100 * 1000);
      // Both screens are taken afresh on each of the 20 tries, so one still being drawn can catch
      // up. -e keeps the colours and -N the trailing spaces, whose background Cells would
      // otherwise take for black.
      differences = Differences(Cells(Tmux(server_, "capture-pane -p -e -N -t caller")),
                                Cells(Tmux(server_, "capture-pane -p -e -N -t sysop")));
      if (differences.empty()) return "";
    }
    return "at " + text + ":\n" + differences + Tmux(server_, "capture-pane -p -t caller");
  }

 private:
  std::string server_;
  bool ready_ = false;
};

class TerminalLayout : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(TerminalLayout, AWholeCallShowsWhatTheConsoleShows) {
  if (access("/usr/bin/telnet", X_OK) != 0 || access("/usr/bin/tmux", X_OK) != 0)
    GTEST_SKIP() << "needs telnet and tmux";
  const auto [columns, rows] = GetParam();
  // Process id and width keep parallel runs and the two window sizes on servers of their own.
  Call call("oyez-layout-" + std::to_string(getpid()) + "-" + std::to_string(columns), columns, rows);
  ASSERT_TRUE(call.ready());
  struct Step {
    const char* keys;  // tmux send-keys words
    const char* shows;
  };
  // Each step starts from the screen the one before it left, so order matters. Empty keys only
  // wait; in "1 4 Enter" each word is one key, and the quotes make a space a key.
  const std::vector<Step> steps = {
      {"", "cOnTinUe"},
      {"' '", "Your Command"},
      {"w", "Choose a Color"},
      {"1 4 Enter", "Border Type"},
      {"1", "Enter Your Message Here"},
      {"h e l l o Space w a l l Enter", "02\xC2\xB7\xC2\xB7]"},  // the second line's ruler
      {"Enter", "Save This Message?"},
      {"y", "Sign With Your BBS Alias?"},
      {"n", "Wish to Pick an Alias?"},
      {"n", "Remain \"Anonymous\"?"},
      {"n", "Wish to Center Your Message?"},
      {"n", "Personalize Emotions?"},
      {"n", "[Press Any Key]"},
      {"x", "Your Command"},
      {"r", "Press [EnTEr] to Continue"},
      {"Enter", "Your Command"},
      {"?", "Press"},
      {"x", "Your Command"},
      {"l", "LogOff?"},
      {"n", "Your Command"},
      {"q", "Key to Quit"},
  };
  for (const Step& step : steps) {
    if (*step.keys) call.Keys(step.keys);
    const std::string differences = call.CompareWhen(step.shows);
    ASSERT_TRUE(differences.empty()) << columns << " x " << rows << ", " << differences;
  }
  call.Keys("x");
}

// The wider window is still judged on its top left 24 by 80 cells.
INSTANTIATE_TEST_SUITE_P(Windows, TerminalLayout, ::testing::Values(std::make_pair(80, 25), std::make_pair(120, 30)),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& param) {
                           // Yields names such as "80x25", as gtest wants unique names of letters,
                           // digits and underscores.
                           return std::to_string(param.param.first) + "x" + std::to_string(param.param.second);
                         });

}  // namespace
