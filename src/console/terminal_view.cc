#include "console/terminal_view.h"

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

#include "console/console.h"
#include "os/file_io.h"
#include "os/replace_file.h"
#include "text/cp437.h"

namespace {

// PC colour number (0..7) to the ANSI colour of the same look.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A burst of bells (a file full of byte 7) rings a few times, not hundreds.
constexpr unsigned kMaxBellsPerRefresh = 4;

// A terminal that takes no output is given this many short waits in all.
constexpr int kMaxWriteStalls = 20;

// Process-wide by nature: the terminal a view holds, which ViewClose gives
// back. ViewClose may run from a signal handler: it touches only these,
// which are prepared ahead (two buffers for the closing text, so a handler
// never sees one half rewritten).
volatile std::sig_atomic_t g_open = 0;
int g_terminal_fd = -1;
termios g_terminal_saved{};
char g_close_text[2][48];
volatile std::sig_atomic_t g_close_len[2] = {0, 0};
volatile std::sig_atomic_t g_close_active = 0;

// Process-wide by nature: the view the main program installed, which the
// waits and the start and end of the call refresh.
TerminalView* g_installed = nullptr;

// Everything out, through a full terminal buffer, within a bound.
bool WriteOut(int fd, const std::string& text) { return WriteAll(fd, text.data(), text.size(), kMaxWriteStalls); }

// Leaves the terminal in its everyday state on a fresh line below the
// console's rows.
void PrepareCloseText(int rows) {
  const int next = 1 - g_close_active;
  int n = std::snprintf(g_close_text[next], sizeof g_close_text[next],
                        "\x1b[0m\x1b[?25h\x1b[?7h\x1b[%d;1H\r\n", rows);
  g_close_len[next] = n > 0 ? std::min<int>(n, sizeof g_close_text[next] - 1) : 0;
  g_close_active = next;
}

bool SameCell(ConsoleCellValue a, ConsoleCellValue b) { return a.ch == b.ch && a.attr == b.attr; }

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

TerminalView::~TerminalView() {
  Close();
  if (g_installed == this) g_installed = nullptr;
}

// False when the size did not change.
bool TerminalView::QuerySize() {
  winsize ws{};
  int rows = kScreenRows;
  int cols = kScreenCols;
  if (ioctl(g_terminal_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows = ws.ws_row;
    cols = ws.ws_col;
  }
  if (rows == term_rows_ && cols == term_cols_) return false;
  term_rows_ = rows;
  term_cols_ = cols;
  rows_ = std::min(rows, kScreenRows);
  cols_ = std::min(cols, kScreenCols);
  PrepareCloseText(rows_);
  return true;
}

void TerminalView::MoveTo(std::string& out, int row, int col) {
  if (cur_row_ == row && cur_col_ == col) return;
  out += "\x1b[" + std::to_string(row) + ';' + std::to_string(col) + 'H';
  cur_row_ = row;
  cur_col_ = col;
}

// Foreground 8..15 are the bright colours 90..97; bit 7 is blink.
void TerminalView::SetAttr(std::string& out, std::uint8_t attr) {
  if (attr_ == attr) return;
  out += ViewAttrCode(attr);
  attr_ = attr;
}

void TerminalView::DrawCell(std::string& out, int row, int col, ConsoleCellValue cell) {
  MoveTo(out, row, col);
  SetAttr(out, cell.attr);
  AppendUtf8(out, Cp437Glyph(cell.ch));
  // Autowrap is off, so at the terminal's last column the cursor stays put.
  cur_col_ = col < term_cols_ ? col + 1 : 0;
  shadow_[row - 1][col - 1] = cell;
}

void TerminalView::DrawChangedCells(std::string& out) {
  for (int row = 1; row <= rows_; ++row) {
    for (int col = 1; col <= cols_; ++col) {
      const ConsoleCellValue cell = console_.Cell(col, row);
      if (shadow_valid_ && SameCell(cell, shadow_[row - 1][col - 1])) continue;
      DrawCell(out, row, col, cell);
    }
  }
}

// A cursor outside the part shown is hidden rather than parked elsewhere.
void TerminalView::PlaceCursor(std::string& out) {
  const int row = console_.CursorRow();
  const int col = console_.CursorCol();
  const bool inside = row >= 1 && row <= rows_ && col >= 1 && col <= cols_;
  const int shown = console_.CursorVisible() && inside ? 1 : 0;
  if (shown) MoveTo(out, row, col);
  if (shown != cursor_shown_) out += shown ? "\x1b[?25h" : "\x1b[?25l";
  cursor_shown_ = shown;
}

void TerminalView::RingBells(std::string& out, unsigned bells) {
  const unsigned fresh = std::min(bells - last_bells_, kMaxBellsPerRefresh);
  out.append(fresh, '\a');
  last_bells_ = bells;
}

void TerminalView::StartFullRedraw(std::string& out) {
  out += "\x1b[0m\x1b[?7l\x1b[2J";
  attr_ = -1;
  cur_row_ = 0;
  cur_col_ = 0;
  shadow_valid_ = false;
}

bool TerminalView::Open(int fd) {
  if (g_open) return holds_terminal_;
  if (fd < 0 || !isatty(fd)) return false;
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) return false;
  termios raw = saved;
  MakeRaw(raw);
  if (tcsetattr(fd, TCSADRAIN, &raw) != 0) return false;
  g_terminal_fd = fd;
  g_terminal_saved = saved;
  term_rows_ = term_cols_ = 0;
  QuerySize();
  shadow_valid_ = false;
  cursor_shown_ = -1;
  last_bells_ = console_.BellCount();
  holds_terminal_ = true;
  g_open = 1;
  Refresh();
  return true;
}

bool TerminalView::IsOpen() const { return holds_terminal_ && g_open; }

void TerminalView::Refresh() {
  WriteDump();
  if (!IsOpen()) return;
  if (QuerySize()) shadow_valid_ = false;
  const unsigned long change = console_.ChangeCount();
  const unsigned bells = console_.BellCount();
  if (shadow_valid_ && change == last_change_ && bells == last_bells_) return;
  std::string out;
  if (!shadow_valid_) StartFullRedraw(out);
  DrawChangedCells(out);
  PlaceCursor(out);
  RingBells(out, bells);
  last_change_ = change;
  // After a failed write the terminal's state is unknown: draw it all again.
  shadow_valid_ = WriteOut(g_terminal_fd, out);
  if (!shadow_valid_) cursor_shown_ = -1;
}

void TerminalView::Bell() {
  if (IsOpen()) WriteAll(g_terminal_fd, "\a", 1, kMaxWriteStalls);
}

void TerminalView::Close() {
  if (IsOpen()) ViewClose();
  holds_terminal_ = false;
}

void TerminalView::SetDumpPath(const std::string& path) {
  dump_ = Dump{};
  dump_.path = path;
}

// Writes when the screen's text differs from what the file holds, so a
// last call at the end of the run always leaves the final screen there.
void TerminalView::WriteDump() {
  Dump& d = dump_;
  if (d.path.empty()) return;
  const unsigned long change = console_.ChangeCount();
  if (d.written && change == d.change) return;
  std::string text = console_.ScreenUtf8();
  d.change = change;
  if (d.written && text == d.last) return;
  std::string ignored;  // a spy window that cannot be written is no reason to stop
  d.written = ReplaceFile(d.path, text, false, ignored);
  d.last = d.written ? std::move(text) : std::string();
}

// --- The process's view ---

void ViewInstall(TerminalView& view) { g_installed = &view; }

bool ViewOpen(int fd) { return g_installed && g_installed->Open(fd); }
bool ViewIsOpen() { return g_installed && g_installed->IsOpen(); }

void ViewRefresh() {
  if (g_installed) g_installed->Refresh();
}

void ViewRedrawAll() {
  if (g_installed) g_installed->RedrawAll();
}

void ViewBell() {
  if (g_installed) g_installed->Bell();
}

void ViewClose() {
  if (!g_open) return;
  g_open = 0;
  const int active = g_close_active;
  WriteAll(g_terminal_fd, g_close_text[active], static_cast<std::size_t>(g_close_len[active]), kMaxWriteStalls);
  tcsetattr(g_terminal_fd, TCSADRAIN, &g_terminal_saved);
}

void ScreenDumpSetPath(const char* path) {
  if (g_installed) g_installed->SetDumpPath(path ? path : "");
}

bool ScreenDumpOn() { return g_installed && g_installed->DumpOn(); }

void ScreenDumpWrite() {
  if (g_installed) g_installed->WriteDump();
}
