/*
 * Turns log entries into CRLF-ended text and hands each to the append layer as a single write. A
 * failed open, write or close is thrown as CallEnded, while logging to a closed log returns
 * silently.
 */
#include "bulletin/activity_log.h"

#include "os/append_file.h"
#include "os/call_end.h"
#include "util/clock_strings.h"
#include "util/credits.h"
#include "util/text_layout.h"

namespace {

const char* const kLogName = "OYEZ.LOG";

std::string WithLineEnd(const std::string& text) { return text + "\r\n"; }

// Written in one piece, so that a new log is never seen without its header.
std::string Header() {
  // Two characters times 39 gives 78 columns, the same width as the \xC4 rule below.
  const std::string stars = Replicate("-*", 39);
  return WithLineEnd(stars) +
         WithLineEnd(std::string("    OYEZ.LOG * Activity log for OYEZ * ") + kCreditLine) +
         WithLineEnd("             This log newly created on: " + DateString() + " at " +
                     TimeString() + "..") +
         WithLineEnd(stars) + WithLineEnd(Replicate("\xC4", 78)) + WithLineEnd("");
}

CallEnded LogFailed(const AppendFile& file) { return FileFailure(kLogName, file.error); }

}  // namespace

// The result is dropped: an exception leaving a destructor would terminate the program.
ActivityLog::~ActivityLog() { AppendClose(file_); }

void ActivityLog::OpenLog() {
  if (!AppendOpen(file_, kLogName, Header())) throw LogFailed(file_);
}

void ActivityLog::LogLine(const std::string& text) {
  if (!AppendIsOpen(file_)) return;
  if (!AppendWrite(file_, WithLineEnd(text))) throw LogFailed(file_);
}

void ActivityLog::LogLines(const std::vector<std::string>& lines) {
  if (!AppendIsOpen(file_)) return;
  // With no lines the entry stays empty, and AppendWrite is still called with it.
  std::string entry;
  for (const std::string& line : lines) entry += WithLineEnd(line);
  if (!AppendWrite(file_, entry)) throw LogFailed(file_);
}

void ActivityLog::CloseLog() {
  if (!AppendClose(file_)) throw LogFailed(file_);
}
