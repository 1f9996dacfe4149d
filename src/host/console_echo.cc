#include "host/console_echo.h"

#include <errno.h>
#include <unistd.h>

#include <cstdio>

#include "console/console.h"
#include "console/terminal_view.h"
#include "line/link.h"
#include "os/file_io.h"
#include "os/plain_text.h"

namespace {

// The screen's rows without the empty ones below the last that holds text;
// "" for a blank screen.
std::string ScreenText(const Console& console) {
  std::string text = console.ScreenUtf8();
  while (!text.empty() && text.back() == '\n' && (text.size() == 1 || text[text.size() - 2] == '\n'))
    text.pop_back();
  return text;
}

}  // namespace

void HostShowConsoleNow(Link& line, const Console& console) {
  if (ViewIsOpen()) {
    ViewRefresh();
    return;
  }
  if (line.Attached() || !isatty(2)) return;
  std::string text = ScreenText(console);
  if (text.empty()) return;
  if (console.BellCount() > 0) text.insert(0, "\a");
  WriteAll(2, text);
}

void HostNoteFile(const std::string& name, const std::string& reason) {
  TellOnStderr(name + ": " + reason);
  std::fflush(stderr);
  // On the terminal that shows the console, the line has spoilt the view.
  if (ViewIsOpen() && isatty(2)) {
    ViewRedrawAll();
    ViewRefresh();
  }
}
