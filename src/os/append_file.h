// A text file that several processes append to at the same time, on one
// machine or from several sharing the directory over the network.
//
// Every write adds its bytes whole at the end of the file: one write() on a
// descriptor opened for appending, made under an exclusive record lock on
// the file, so that the bytes of two processes never mix and a network file
// system sees the true end of the file. A write that fails part-way is taken
// back, so the file never holds a piece of one. The file is never emptied or
// replaced. Bytes go to the system at once; nothing is held in the process.
#pragma once

#include <string>

struct AppendFile {
  int fd = -1;
  std::string name;   // the name as opened
  std::string error;  // the system's reason when a call failed
};

// Opens name for appending: an existing file (matched case-blind, as the
// door's other files are) or a new one created with that exact name. When
// the file is a regular file with nothing in it yet, head is written first,
// so that of several processes creating the file at once exactly one writes
// it, and before any of them writes anything else. False with file.error set
// when the file cannot be opened, created or its head written.
bool AppendOpen(AppendFile& file, const std::string& name, const std::string& head);

// Appends bytes whole; false with file.error set when they could not be
// written (nothing of them stays in the file).
bool AppendWrite(AppendFile& file, const std::string& bytes);

// Closes the file; false with file.error set when the system reported a
// failure (a network file system may report a lost write only here).
bool AppendClose(AppendFile& file);

bool AppendIsOpen(const AppendFile& file);
