// The command line of oyez-sysop: one command and its options, in any
// order, the door directory given anywhere.
#pragma once

#include <string>
#include <vector>

enum class SysopAction { kNone, kHelp, kVersion, kShow, kList, kRemove, kRestore, kLog, kSettings };

struct SysopOptions {
  SysopAction action = SysopAction::kNone;
  std::string door_dir = ".";
  bool has_number = false;  // show N, restore N
  long number = 0;
  bool plain = false;       // show: OYEZ.ASC
  bool raw = false;         // show: the file's bytes
  std::string png;          // show: the picture's file, "-" for standard output
  bool yes = false;         // remove, restore: no question
  long lines = -1;          // log -n; -1 for the whole log
  bool follow = false;      // log -f
};

// False with error set (one line, no program name) for a command line that
// asks for nothing sensible.
bool ParseSysopOptions(const std::vector<std::string>& args, SysopOptions& options, std::string& error);

// The usage text for --help.
const char* SysopUsage();
