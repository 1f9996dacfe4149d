// The lines a run appended to OYEZ.LOG in the current directory, after its
// six header lines, without their line ends. Closes the log first.
#pragma once

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "bulletin/activity_log.h"

inline std::vector<std::string> LogLinesAfterHeader(ActivityLog& log) {
  log.CloseLog();
  std::ifstream in("OYEZ.LOG", std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return std::vector<std::string>(lines.begin() + std::min<std::size_t>(6, lines.size()), lines.end());
}
