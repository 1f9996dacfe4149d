// A file's bytes, read whole, for a test to compare.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

// "" when the file cannot be read.
inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
