#include "store/save_times.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>

#include "os/inside_path.h"
#include "os/plain_text.h"
#include "os/read_whole.h"
#include "os/replace_file.h"

namespace {

// Far more than the callers of any BBS within a day's limit.
constexpr std::size_t kFileLimit = 1024 * 1024;
// A name from a drop file is at most this long.
constexpr std::size_t kNameLimit = 64;

// The name as the file can hold it: no line ends or other controls, no
// longer than a drop file's.
std::string Storable(const std::string& name) {
  std::string kept = name.substr(0, kNameLimit);
  for (char& c : kept)
    if (IsControlByte(c)) c = ' ';
  return kept;
}

// "SECONDS NAME": digits, one space, a name of printable bytes.
bool ParseLine(const std::string& line, SaveTime& time) {
  const std::size_t space = line.find(' ');
  if (space == 0 || space == std::string::npos || space > 18) return false;
  if (line.find_first_not_of("0123456789") != space) return false;
  time.name = line.substr(space + 1);
  if (time.name.empty() || time.name.size() > kNameLimit) return false;
  for (const char c : time.name)
    if (IsControlByte(c)) return false;
  time.seconds = std::strtoll(line.c_str(), nullptr, 10);
  return true;
}

}  // namespace

bool SaveTimesRead(const std::string& path, std::vector<SaveTime>& times, std::string& reason) {
  times.clear();
  const int fd = InsideOpenFile(path, O_RDONLY);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    reason = path + ": " + SystemErrorText(errno);
    return false;
  }
  std::string text;
  const int error = ReadWholeAndClose(fd, text, kFileLimit);
  if (error != 0) {
    reason = path + ": " + SystemErrorText(error);
    return false;
  }
  if (text.size() > kFileLimit) text.resize(kFileLimit);  // the rest is no caller's
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    SaveTime time;
    if (ParseLine(line, time)) times.push_back(time);
    at = end + 1;
  }
  return true;
}

std::int64_t SaveTimesLast(const std::vector<SaveTime>& times, const std::string& name) {
  const std::string stored = Storable(name);
  std::int64_t last = -1;
  for (const SaveTime& time : times)
    if (SameIgnoringCase(time.name, stored) && time.seconds > last) last = time.seconds;
  return last;
}

std::string SaveTimesText(const std::vector<SaveTime>& times) {
  std::string text;
  for (const SaveTime& time : times) text += std::to_string(time.seconds) + " " + time.name + "\r\n";
  return text;
}

bool SaveTimesRecord(const std::string& path, const std::string& name, std::int64_t now, std::int64_t keep_seconds,
                     std::string& reason) {
  std::vector<SaveTime> read;
  // What cannot be read is started afresh: the file is only replaced, and
  // a caller's own save is what matters now.
  std::string unread;
  SaveTimesRead(path, read, unread);
  const std::string stored = Storable(name);
  std::vector<SaveTime> kept;
  for (const SaveTime& time : read)
    if (!SameIgnoringCase(time.name, stored) && time.seconds > now - keep_seconds && time.seconds <= now)
      kept.push_back(time);
  kept.push_back({now, stored});
  std::string error;
  if (ReplaceFile(path, SaveTimesText(kept), false, error)) return true;
  reason = path + ": " + error;
  return false;
}
