#include "bulletin/activity_log.h"

#include "platform/append_file.h"
#include "platform/call_end.h"
#include "util/clock_strings.h"
#include "util/credits.h"
#include "util/text_layout.h"

namespace {

const char* const kLogName = "OYEZ.LOG";

AppendFile g_log;

std::string WithLineEnd(const std::string& text) { return text + "\r\n"; }

// Written in one piece, so that a new log is never seen without its header.
std::string Header() {
  const std::string stars = Replicate("-*", 39);
  return WithLineEnd(stars) +
         WithLineEnd(std::string("    OYEZ.LOG * Activity log for OYEZ * ") + kCreditLine) +
         WithLineEnd("             This log newly created on: " + DateString() + " at " +
                     TimeString() + "..") +
         WithLineEnd(stars) + WithLineEnd(Replicate("\xC4", 78)) + WithLineEnd("");
}

CallEnded LogFailed() { return FileFailure(kLogName, g_log.error); }

}  // namespace

void OpenLog() {
  if (!AppendOpen(g_log, kLogName, Header())) throw LogFailed();
}

void LogLine(const std::string& text) {
  if (!AppendIsOpen(g_log)) return;
  if (!AppendWrite(g_log, WithLineEnd(text))) throw LogFailed();
}

void LogLines(const std::vector<std::string>& lines) {
  if (!AppendIsOpen(g_log)) return;
  std::string entry;
  for (const std::string& line : lines) entry += WithLineEnd(line);
  if (!AppendWrite(g_log, entry)) throw LogFailed();
}

void CloseLog() {
  if (!AppendClose(g_log)) throw LogFailed();
}
