// The activity log OYEZ.LOG: one open handle for the whole run, appended one
// whole line per write.
//
// Several nodes append to the same log at once; each line reaches the file
// whole, the moment it is written. A log that cannot be created or written
// ends the run at once with a non-zero exit code (the host names the file
// and the reason on standard error).
#pragma once

#include <string>
#include <vector>

#include "os/append_file.h"

// The program that runs makes one and hands it to everything that logs.
// Until OpenLog, and again after CloseLog, it writes nothing.
class ActivityLog {
 public:
  ActivityLog() = default;
  // A log still open when its owner goes (a call that ended without its
  // farewell) is let go without a word: its lines are on the disk already.
  ~ActivityLog();
  ActivityLog(const ActivityLog&) = delete;
  ActivityLog& operator=(const ActivityLog&) = delete;

  // Opens the log for appending; a log that does not exist yet (or holds
  // nothing) gets its six header lines first.
  void OpenLog();
  // Appends the text and a line end. While the log is closed it does
  // nothing.
  void LogLine(const std::string& text);
  // An entry of several lines, each with its line end, in one write:
  // another node's line never comes between them.
  void LogLines(const std::vector<std::string>& lines);
  void CloseLog();

 private:
  AppendFile file_;
};
