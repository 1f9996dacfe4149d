// The local console shown on the sysop's terminal.
//
// A TerminalView draws the console it is handed: it puts the terminal into
// raw mode (signals off: Ctrl-C is a key), draws the console's cells as
// UTF-8 with the 16 PC colours and blink, and afterwards redraws only the
// cells that changed. Closing puts the terminal back exactly as it was; it
// is safe to do more than once and from the exit path. A terminal smaller
// than 80 x 25 shows the top-left part.
//
// The same object keeps the screen dump (OYEZ_SCREEN): the console written
// to a file as 25 lines of UTF-8 at every refresh where it changed and at
// the end.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"

// The SGR sequence that makes a terminal draw in a text attribute: the 16
// PC colours (8..15 as the bright ones) and blink.
std::string ViewAttrCode(std::uint8_t attr);

class TerminalView {
 public:
  explicit TerminalView(const Console& console) : console_(console) {}
  // Puts the terminal back if this view holds it, and stops being the
  // process's view.
  ~TerminalView();
  TerminalView(const TerminalView&) = delete;
  TerminalView& operator=(const TerminalView&) = delete;

  // Takes over the terminal on fd (input and output). False when fd is not
  // a terminal, or another view holds the process's terminal; the console
  // then stays headless.
  bool Open(int fd);
  bool IsOpen() const;

  // Brings the terminal and the screen dump up to date with the console
  // (changed cells, cursor position and visibility, bells). Cheap when
  // nothing changed.
  void Refresh();

  // Something else has written to the terminal (a line on standard error):
  // the next refresh draws everything again.
  void RedrawAll() { shadow_valid_ = false; }

  // Rings the terminal's bell now.
  void Bell();

  void Close();

  // The dump's file; "" turns it off.
  void SetDumpPath(const std::string& path);
  bool DumpOn() const { return !dump_.path.empty(); }
  void WriteDump();

 private:
  bool QuerySize();
  void MoveTo(std::string& out, int row, int col);
  void SetAttr(std::string& out, std::uint8_t attr);
  void DrawCell(std::string& out, int row, int col, ConsoleCellValue cell);
  void DrawChangedCells(std::string& out);
  void PlaceCursor(std::string& out);
  void RingBells(std::string& out, unsigned bells);
  void StartFullRedraw(std::string& out);

  const Console& console_;
  bool holds_terminal_ = false;
  int term_rows_ = kScreenRows;  // the terminal's own size
  int term_cols_ = kScreenCols;
  int rows_ = kScreenRows;       // the part of the console shown
  int cols_ = kScreenCols;
  ConsoleCellValue shadow_[kScreenRows][kScreenCols]{};  // what the terminal shows
  bool shadow_valid_ = false;    // false: the next refresh redraws everything
  unsigned long last_change_ = 0;
  unsigned last_bells_ = 0;
  int attr_ = -1;                // attribute the terminal draws in; -1 unknown
  int cur_row_ = 0;              // the terminal's cursor; 0 unknown
  int cur_col_ = 0;
  int cursor_shown_ = -1;        // -1 unknown

  struct Dump {
    std::string path;
    bool written = false;      // the file holds `last`
    unsigned long change = 0;  // the console's change count when last looked at
    std::string last;
  };
  Dump dump_;
};

// --- The process's view ------------------------------------------------------
//
// The sysop's terminal is one per process, and the waits, the start and the
// end of the call (and the signal handlers, which must give the terminal
// back) reach it without being handed anything: the main program makes its
// view and installs it here. With no view installed the console is
// headless: ViewOpen answers false and the others do nothing.

void ViewInstall(TerminalView& view);

bool ViewOpen(int fd);
bool ViewIsOpen();
void ViewRefresh();
void ViewRedrawAll();
void ViewBell();
// Puts back whatever terminal a view holds, installed or not.
// Async-signal-safe.
void ViewClose();

void ScreenDumpSetPath(const char* path);
bool ScreenDumpOn();
void ScreenDumpWrite();
