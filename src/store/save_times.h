// When each caller last saved a message, for the door's limit on how often
// one caller may replace it: one line per caller, the newest save only,
//
//   1798880400 Anne Smith
//
// seconds since the epoch and the caller's name from the drop file, lines
// ended CR LF. Written only under the message's exclusive lock, always
// whole (a new file renamed over the old), so a reader without the lock
// sees one version or the other. A line that is not of this form is passed
// over: the file is in a directory others may write to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SaveTime {
  std::int64_t seconds;
  std::string name;
};

// The file's lines; a missing file is none. False with reason set when it
// is there and cannot be read (a link, a FIFO, a device are refused).
bool SaveTimesRead(const std::string& path, std::vector<SaveTime>& times, std::string& reason);

// The caller's last save, -1 for none; names match whatever their case.
std::int64_t SaveTimesLast(const std::vector<SaveTime>& times, const std::string& name);

// The caller's save at now put in, each other caller's last save kept
// while it is newer than now less keep_seconds, and the file replaced.
// False with reason set when it could not be written.
bool SaveTimesRecord(const std::string& path, const std::string& name, std::int64_t now, std::int64_t keep_seconds,
                     std::string& reason);

// The file's text for the times (what SaveTimesRecord writes).
std::string SaveTimesText(const std::vector<SaveTime>& times);
