/*
 * Runs a TerminalView on one side of a pseudo-terminal and reads from the other side what it
 * draws. Tests change cells, cursor or colours in a Console, call Refresh, and check the escape
 * sequences that arrive. The terminal's modes are compared before and after, since an open view
 * switches them to raw and has to put them back. The same view also writes the screen to a text
 * file, with or without a terminal, and the last test covers the view shared by the whole process.
 */
#include "console/terminal_view.h"

#include <gtest/gtest.h>

#include "support/terminal_modes.h"
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "console/console.h"
#include "support/temp_dir.h"
#include "support/whole_file.h"

namespace {

bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

class TerminalViewTest : public ::testing::Test {
 protected:
  void SetUp() override { OpenPty(80, 25); }

  // The view closes first, while the slave is still open, because closing writes to the terminal
  // and restores its modes.
  void TearDown() override {
    view_.Close();
    close(master_);
    close(slave_);
  }

  void OpenPty(int cols, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &ws), 0);
  }

  // Both sides of a pty share one window size, so setting it on the master changes what the view
  // finds on the slave.
  void Resize(int cols, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &ws), 0);
  }

  // What the view has written so far (the pty may pass it on a moment later).
  std::string Drain() {
    std::string out;
    pollfd p{master_, POLLIN, 0};
    // Output counts as finished after 50 ms of silence, so a check that nothing was written also
    // waits that long.
    while (poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }

  std::string RefreshOutput() {
    view_.Refresh();
    return Drain();
  }

  void Write(const std::string& text) { console_.WriteBytes(text.data(), text.size()); }

  // The console is declared before the view built on it, so it is constructed first and destroyed
  // last.
  Console console_;
  TerminalView view_{console_};
  int master_ = -1;
  int slave_ = -1;
};

TEST_F(TerminalViewTest, RawWhileOpenAndRestoredExactlyAfter) {
  termios before{};
  ASSERT_EQ(tcgetattr(slave_, &before), 0);
  before.c_lflag &= ~static_cast<tcflag_t>(ECHOE);  // a setting of the sysop's own
  before.c_iflag |= IXOFF;
  before.c_cc[VERASE] = 8;
  ASSERT_EQ(tcsetattr(slave_, TCSANOW, &before), 0);
  // The modes are read back because tcsetattr succeeds even if only some of the changes were made;
  // the later comparison needs what the terminal really holds.
  ASSERT_EQ(tcgetattr(slave_, &before), 0);

  ASSERT_TRUE(view_.Open(slave_));
  EXPECT_TRUE(view_.IsOpen());
  termios raw{};
  ASSERT_EQ(tcgetattr(slave_, &raw), 0);
  // With these off, typed bytes arrive at once and without echo, and Ctrl-C is a byte instead of a
  // signal. ICRNL off, below, keeps Enter a carriage return.
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (IXON | ICRNL | ISTRIP), 0u);
  EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(raw.c_cc[VMIN], 1);

  view_.Close();
  EXPECT_FALSE(view_.IsOpen());
  termios after{};
  ASSERT_EQ(tcgetattr(slave_, &after), 0);
  ExpectSameTerminalModes(after, before);

  const std::string closing = Drain();
  EXPECT_TRUE(Contains(closing, "\x1b[0m"));
  EXPECT_TRUE(Contains(closing, "\x1b[?25h"));
  EXPECT_TRUE(Contains(closing, "\x1b[25;1H\r"));  // a fresh line below the screen

  view_.Close();  // again: nothing more happens
  EXPECT_EQ(Drain(), "");
}

TEST_F(TerminalViewTest, NotATerminalStaysHeadless) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_FALSE(view_.Open(fds[1]));
  EXPECT_FALSE(view_.IsOpen());
  view_.Refresh();  // harmless
  close(fds[0]);
  close(fds[1]);
}

TEST_F(TerminalViewTest, DrawsOnceThenOnlyWhatChanged) {
  ASSERT_TRUE(view_.Open(slave_));
  // Open draws the screen itself; no Refresh has been called yet.
  const std::string first = Drain();
  EXPECT_TRUE(Contains(first, "\x1b[2J"));
  // The screen has 80 x 25 = 2000 cells, and the control sequences come on top of one byte or more
  // for each.
  EXPECT_GT(first.size(), 2000u);  // every cell once

  console_.PutCell(10, 5, 0xC4, 0x1E);
  const std::string one = RefreshOutput();
  // PutCell takes the column first, the escape sequence the row first. Attribute 0x1E is bright
  // yellow (93) on blue (44), and byte 0xC4, a horizontal line in code page 437, goes out as three
  // bytes of UTF-8.
  EXPECT_TRUE(Contains(one, "\x1b[5;10H\x1b[0;93;44m\xE2\x94\x80")) << one;
  EXPECT_LT(one.size(), 64u);

  EXPECT_EQ(RefreshOutput(), "");
  console_.PutCell(10, 5, 0xC4, 0x1E);  // the same cell again
  EXPECT_FALSE(Contains(RefreshOutput(), "\xE2\x94\x80"));
}

TEST_F(TerminalViewTest, SixteenColoursAndBlink) {
  // Bits 0 to 2 are the foreground, bit 3 makes it bright, bits 4 to 6 are the background and bit
  // 7 is blink. The PC numbers red and blue the other way round from ANSI: 0x9C is bright red (12,
  // sent as 91) on blue (1, sent as 44), with 5 for blink.
  const struct {
    std::uint8_t attr;
    const char* sgr;
  } kCases[] = {
      {0x01, "\x1b[0;34;40m"},    {0x07, "\x1b[0;37;40m"},   {0x06, "\x1b[0;33;40m"},
      {0x08, "\x1b[0;90;40m"},    {0x0F, "\x1b[0;97;40m"},   {0x4E, "\x1b[0;93;41m"},
      {0x9C, "\x1b[0;91;44;5m"},  {0x8B, "\x1b[0;96;40;5m"}, {0x70, "\x1b[0;30;47m"},
  };
  ASSERT_TRUE(view_.Open(slave_));
  Drain();
  int col = 1;  // each case differs from the one before, so its colour is sent
  for (const auto& c : kCases) {
    console_.PutCell(col++, 3, 'X', c.attr);
    EXPECT_TRUE(Contains(RefreshOutput(), std::string(c.sgr) + "X")) << int(c.attr);
  }
}

TEST_F(TerminalViewTest, CursorVisibilityAndBells) {
  ASSERT_TRUE(view_.Open(slave_));
  Drain();
  console_.SetCursorVisible(false);
  EXPECT_TRUE(Contains(RefreshOutput(), "\x1b[?25l"));
  console_.SetCursorVisible(true);
  console_.GotoXY(3, 4);
  const std::string moved = RefreshOutput();
  EXPECT_TRUE(Contains(moved, "\x1b[4;3H"));
  EXPECT_TRUE(Contains(moved, "\x1b[?25h"));

  console_.PutChar(7);
  console_.PutChar(7);
  const std::string bells = RefreshOutput();
  // Bells are counted, not merged: two before one refresh ring twice, and the next refresh does
  // not repeat them.
  EXPECT_EQ(std::count(bells.begin(), bells.end(), '\a'), 2);
  EXPECT_EQ(RefreshOutput(), "");
}

TEST_F(TerminalViewTest, SmallTerminalShowsTheTopLeftPart) {
  Resize(40, 10);
  ASSERT_TRUE(view_.Open(slave_));
  const std::string first = Drain();
  EXPECT_TRUE(Contains(first, "\x1b[10;1H"));
  EXPECT_FALSE(Contains(first, "\x1b[11;1H"));
  EXPECT_FALSE(Contains(first, ";41H"));

  // The first cell lies beyond column 40 and the second below row 10, so each edge is tested by
  // itself.
  console_.PutCell(60, 5, 0xDB, 7);
  console_.PutCell(5, 20, 0xDB, 7);
  EXPECT_FALSE(Contains(RefreshOutput(), "\xE2\x96\x88"));
  console_.PutCell(5, 5, 0xDB, 7);
  // The glyph follows the position directly: attribute 7 is already the terminal's current colour,
  // so no colour sequence comes between.
  EXPECT_TRUE(Contains(RefreshOutput(), "\x1b[5;5H\xE2\x96\x88"));
}

TEST_F(TerminalViewTest, ResizeRedrawsTheWholeScreen) {
  Resize(40, 10);
  ASSERT_TRUE(view_.Open(slave_));
  // The cell is outside the 40 x 10 terminal but stays in the console, so it has to appear once
  // the terminal grows.
  console_.PutCell(60, 20, 0xDB, 7);  // not shown yet
  Drain();
  Resize(100, 30);
  const std::string out = RefreshOutput();
  EXPECT_TRUE(Contains(out, "\x1b[2J"));
  EXPECT_TRUE(Contains(out, "\xE2\x96\x88"));
  EXPECT_FALSE(Contains(out, "\x1b[26;1H"));  // still 25 rows of console
}

// Tells whether the dump was replaced: a new file put in its place has another inode, while a dump
// that was skipped keeps the old one. Gives 0 if the file can't be read.
ino_t Inode(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(TerminalViewTest, ScreenDumpIsWrittenWholeAndOnlyOnChange) {
  TempDir dir;
  const std::string path = dir.path() + "screen.txt";
  view_.SetDumpPath(path);
  Write("Hello \xC4\xC4");
  view_.Refresh();  // headless: the dump is written all the same
  EXPECT_EQ(ReadWhole(path), console_.ScreenUtf8());
  // Twelve bytes are the six of "Hello " and two line glyphs of three bytes each.
  EXPECT_EQ(ReadWhole(path).substr(0, 12), "Hello \xE2\x94\x80\xE2\x94\x80");

  const ino_t first = Inode(path);
  view_.Refresh();
  console_.GotoXY(5, 5);  // the cursor moved, the text did not
  view_.WriteDump();
  EXPECT_EQ(Inode(path), first);

  Write("world");
  view_.WriteDump();
  EXPECT_NE(Inode(path), first);
  EXPECT_TRUE(Contains(ReadWhole(path), "world"));
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);  // no temporary left behind

  view_.SetDumpPath("");
  Write("more");
  view_.WriteDump();
  EXPECT_FALSE(Contains(ReadWhole(path), "more"));
}

// The screen file gets the mode that the umask gives any new file.
TEST_F(TerminalViewTest, ScreenDumpHonoursTheUmask) {
  TempDir dir;
  for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}, mode_t{0}}) {
    const mode_t before = umask(mask);
    // Each mask gets a file name of its own, because the umask applies only when a file is
    // created; a file left from an earlier round could carry its old mode along.
    const std::string path = dir.path() + "screen" + std::to_string(mask) + ".txt";
    view_.SetDumpPath(path);
    Write("x");
    view_.WriteDump();
    // The umask belongs to the whole process, so it is put back before the checks, which can leave
    // the test early.
    umask(before);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // For example, 022 gives 0644 and 077 gives 0600.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << std::oct << mask;
  }
  view_.SetDumpPath("");
}

// The waits, the start and end of the call and the signal handlers reach
// the view the main program installed; the terminal is held by one view at
// a time, and a view that ends gives it back.
TEST_F(TerminalViewTest, TheProcesssViewIsTheInstalledOneAndHoldsTheTerminalAlone) {
  EXPECT_FALSE(ViewOpen(slave_)) << "no view installed: headless";
  ViewRefresh();  // harmless
  termios before{};
  ASSERT_EQ(tcgetattr(slave_, &before), 0);
  {
    Console shown;
    TerminalView installed(shown);
    ViewInstall(installed);
    ASSERT_TRUE(ViewOpen(slave_));
    EXPECT_TRUE(ViewIsOpen());
    EXPECT_FALSE(view_.Open(slave_)) << "another view holds the terminal";
    // Takes away the first full drawing, so that what is read next comes from ViewRefresh alone.
    Drain();
    shown.PutCell(1, 1, 'Q', 7);
    console_.PutCell(2, 1, 'Z', 7);
    ViewRefresh();
    const std::string out = Drain();
    EXPECT_TRUE(Contains(out, "Q")) << out;
    EXPECT_FALSE(Contains(out, "Z")) << "only the installed view's console is drawn";

    ViewClose();  // as a signal handler does
    EXPECT_FALSE(installed.IsOpen());
    termios after{};
    ASSERT_EQ(tcgetattr(slave_, &after), 0);
    ExpectSameTerminalModes(after, before);
    // The view is still open when the block ends, so the checks after it show that its destruction
    // restores the modes, uninstalls it and frees the terminal for view_.
    ASSERT_TRUE(ViewOpen(slave_));
  }
  termios after{};
  ASSERT_EQ(tcgetattr(slave_, &after), 0);
  ExpectSameTerminalModes(after, before);
  EXPECT_FALSE(ViewIsOpen()) << "a view that ended is no longer the process's";
  EXPECT_TRUE(view_.Open(slave_));
}

}  // namespace
