// What the sysop's tool needs of Linux beyond the door's own layer: its
// working directory, whether it talks to a person, and reading a file that
// others append to.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

// False with reason set when the directory cannot be entered.
bool SysopEnterDirectory(const std::string& directory, std::string& reason);

// True when standard input and standard output are both terminals.
bool SysopOnTerminal();
// True when standard output is a terminal.
bool SysopOutputIsTerminal();

// False with reason set when new files cannot be made in the directory
// (read-only, no rights), so that nothing is started that cannot finish.
bool SysopCanWriteIn(const std::string& directory, std::string& reason);

// A file that others append to, followed as tail -F follows it: whatever
// has come since the last look, across a rotation by rename (the old file is
// read to its end, then the file now under the name from its start, once
// there is one) and by truncation (a file that shrank is read again from its
// start).
class SysopFollow {
 public:
  explicit SysopFollow(std::string path) : path_(std::move(path)) {}
  ~SysopFollow();
  SysopFollow(const SysopFollow&) = delete;
  SysopFollow& operator=(const SysopFollow&) = delete;

  // The file from its start at the first look, then what is new. False with
  // reason set when the file cannot be read (at the first look, also when
  // it is not there).
  bool ReadNew(std::string& bytes, std::string& reason);

 private:
  bool OpenPath(std::string& reason);
  bool ReadToEnd(std::string& bytes, std::string& reason);
  bool Replaced() const;

  std::string path_;
  int fd_ = -1;
  std::int64_t offset_ = 0;
};

// Writes bytes to standard output at once; false when it is gone.
bool SysopPrint(const std::string& bytes);
