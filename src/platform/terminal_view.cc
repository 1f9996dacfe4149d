#include "platform/terminal_view.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/replace_file.h"

namespace {

// PC colour number (0..7) to the ANSI colour of the same look.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A burst of bells (a file full of byte 7) rings a few times, not hundreds.
constexpr unsigned kMaxBellsPerRefresh = 4;

// A terminal that takes no output is given this many short waits in all.
constexpr int kMaxWriteStalls = 20;
constexpr int kStallWaitMs = 100;

struct View {
  int fd = -1;
  termios saved{};
  int term_rows = kScreenRows;  // the terminal's own size
  int term_cols = kScreenCols;
  int rows = kScreenRows;       // the part of the console shown
  int cols = kScreenCols;
  ConsoleCellValue shadow[kScreenRows][kScreenCols]{};  // what the terminal shows
  bool shadow_valid = false;    // false: the next refresh redraws everything
  unsigned long last_change = 0;
  unsigned last_bells = 0;
  int attr = -1;                // attribute the terminal draws in; -1 unknown
  int cur_row = 0;              // the terminal's cursor; 0 unknown
  int cur_col = 0;
  int cursor_shown = -1;        // -1 unknown
};

View g_view;

// ViewClose may run from a signal handler: it touches only these, which are
// prepared ahead (two buffers, so a handler never sees one half rewritten).
volatile std::sig_atomic_t g_open = 0;
char g_close_text[2][48];
volatile std::sig_atomic_t g_close_len[2] = {0, 0};
volatile std::sig_atomic_t g_close_active = 0;

bool WaitWritable(int fd) {
  pollfd p{fd, POLLOUT, 0};
  return poll(&p, 1, kStallWaitMs) >= 0;
}

// Everything out, through partial writes, signals and a full terminal
// buffer, within a bound. Async-signal-safe.
bool WriteAll(int fd, const char* data, std::size_t size) {
  std::size_t done = 0;
  int stalls = 0;
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    if (++stalls > kMaxWriteStalls) return false;
    if (n < 0 && errno != EINTR) WaitWritable(fd);
  }
  return true;
}

bool WriteAll(int fd, const std::string& text) { return WriteAll(fd, text.data(), text.size()); }

// Leaves the terminal in its everyday state on a fresh line below the
// console's rows.
void PrepareCloseText(int rows) {
  const int next = 1 - g_close_active;
  int n = std::snprintf(g_close_text[next], sizeof g_close_text[next],
                        "\x1b[0m\x1b[?25h\x1b[?7h\x1b[%d;1H\r\n", rows);
  g_close_len[next] = n > 0 ? std::min<int>(n, sizeof g_close_text[next] - 1) : 0;
  g_close_active = next;
}

// False when the size did not change.
bool QuerySize(View& v) {
  winsize ws{};
  int rows = kScreenRows;
  int cols = kScreenCols;
  if (ioctl(v.fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows = ws.ws_row;
    cols = ws.ws_col;
  }
  if (rows == v.term_rows && cols == v.term_cols) return false;
  v.term_rows = rows;
  v.term_cols = cols;
  v.rows = std::min(rows, kScreenRows);
  v.cols = std::min(cols, kScreenCols);
  PrepareCloseText(v.rows);
  return true;
}

void MoveTo(View& v, std::string& out, int row, int col) {
  if (v.cur_row == row && v.cur_col == col) return;
  out += "\x1b[" + std::to_string(row) + ';' + std::to_string(col) + 'H';
  v.cur_row = row;
  v.cur_col = col;
}

// Foreground 8..15 are the bright colours 90..97; bit 7 is blink.
void SetAttr(View& v, std::string& out, std::uint8_t attr) {
  if (v.attr == attr) return;
  out += ViewAttrCode(attr);
  v.attr = attr;
}

void DrawCell(View& v, std::string& out, int row, int col, ConsoleCellValue cell) {
  MoveTo(v, out, row, col);
  SetAttr(v, out, cell.attr);
  AppendUtf8(out, Cp437Glyph(cell.ch));
  // Autowrap is off, so at the terminal's last column the cursor stays put.
  v.cur_col = col < v.term_cols ? col + 1 : 0;
  v.shadow[row - 1][col - 1] = cell;
}

bool SameCell(ConsoleCellValue a, ConsoleCellValue b) { return a.ch == b.ch && a.attr == b.attr; }

void DrawChangedCells(View& v, std::string& out) {
  for (int row = 1; row <= v.rows; ++row) {
    for (int col = 1; col <= v.cols; ++col) {
      const ConsoleCellValue cell = ConsoleCell(col, row);
      if (v.shadow_valid && SameCell(cell, v.shadow[row - 1][col - 1])) continue;
      DrawCell(v, out, row, col, cell);
    }
  }
}

// A cursor outside the part shown is hidden rather than parked elsewhere.
void PlaceCursor(View& v, std::string& out) {
  const int row = ConsoleCursorRow();
  const int col = ConsoleCursorCol();
  const bool inside = row >= 1 && row <= v.rows && col >= 1 && col <= v.cols;
  const int shown = ConsoleCursorVisible() && inside ? 1 : 0;
  if (shown) MoveTo(v, out, row, col);
  if (shown != v.cursor_shown) out += shown ? "\x1b[?25h" : "\x1b[?25l";
  v.cursor_shown = shown;
}

void RingBells(View& v, std::string& out, unsigned bells) {
  const unsigned fresh = std::min(bells - v.last_bells, kMaxBellsPerRefresh);
  out.append(fresh, '\a');
  v.last_bells = bells;
}

void StartFullRedraw(View& v, std::string& out) {
  out += "\x1b[0m\x1b[?7l\x1b[2J";
  v.attr = -1;
  v.cur_row = 0;
  v.cur_col = 0;
  v.shadow_valid = false;
}

void MakeRaw(termios& t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

}  // namespace

std::string ViewAttrCode(std::uint8_t attr) {
  const int fg = attr & 15;
  const int bg = (attr >> 4) & 7;
  std::string out = "\x1b[0;";
  out += std::to_string((fg < 8 ? 30 : 90) + kAnsiColour[fg & 7]);
  out += ';';
  out += std::to_string(40 + kAnsiColour[bg]);
  if (attr & 128) out += ";5";
  return out + 'm';
}

bool ViewOpen(int fd) {
  if (g_open) return true;
  if (fd < 0 || !isatty(fd)) return false;
  View& v = g_view;
  if (tcgetattr(fd, &v.saved) != 0) return false;
  termios raw = v.saved;
  MakeRaw(raw);
  if (tcsetattr(fd, TCSADRAIN, &raw) != 0) return false;
  v.fd = fd;
  v.term_rows = v.term_cols = 0;
  QuerySize(v);
  v.shadow_valid = false;
  v.cursor_shown = -1;
  v.last_bells = ConsoleBellCount();
  g_open = 1;
  ViewRefresh();
  return true;
}

bool ViewIsOpen() { return g_open != 0; }

void ViewRefresh() {
  ScreenDumpWrite();
  if (!g_open) return;
  View& v = g_view;
  if (QuerySize(v)) v.shadow_valid = false;
  const unsigned long change = ConsoleChangeCount();
  const unsigned bells = ConsoleBellCount();
  if (v.shadow_valid && change == v.last_change && bells == v.last_bells) return;
  std::string out;
  if (!v.shadow_valid) StartFullRedraw(v, out);
  DrawChangedCells(v, out);
  PlaceCursor(v, out);
  RingBells(v, out, bells);
  v.last_change = change;
  // After a failed write the terminal's state is unknown: draw it all again.
  v.shadow_valid = WriteAll(v.fd, out);
  if (!v.shadow_valid) v.cursor_shown = -1;
}

void ViewRedrawAll() { g_view.shadow_valid = false; }

void ViewBell() {
  if (g_open) WriteAll(g_view.fd, "\a", 1);
}

void ViewClose() {
  if (!g_open) return;
  g_open = 0;
  const int active = g_close_active;
  WriteAll(g_view.fd, g_close_text[active], static_cast<std::size_t>(g_close_len[active]));
  tcsetattr(g_view.fd, TCSADRAIN, &g_view.saved);
}

// --- The screen dump ---

namespace {

struct ScreenDump {
  std::string path;
  mode_t mode = 0644;        // a new file's mode as the umask makes it
  bool written = false;      // the file holds `last`
  unsigned long change = 0;  // the console's change count when last looked at
  std::string last;
};

ScreenDump g_dump;

}  // namespace

void ScreenDumpSetPath(const char* path) {
  g_dump = ScreenDump{};
  g_dump.path = path ? path : "";
  // The temporary file is made private; the screen file gets the mode any
  // new file of the process would have. The umask is read by setting it.
  const mode_t mask = umask(022);
  umask(mask);
  g_dump.mode = 0666 & ~mask;
}

// Writes when the screen's text differs from what the file holds, so a
// last call at the end of the run always leaves the final screen there.
void ScreenDumpWrite() {
  ScreenDump& d = g_dump;
  if (d.path.empty()) return;
  const unsigned long change = ConsoleChangeCount();
  if (d.written && change == d.change) return;
  std::string text = ConsoleScreenUtf8();
  d.change = change;
  if (d.written && text == d.last) return;
  std::string ignored;  // a spy window that cannot be written is no reason to stop
  d.written = ReplaceFile(d.path, text, false, ignored, d.mode);
  d.last = d.written ? std::move(text) : std::string();
}
