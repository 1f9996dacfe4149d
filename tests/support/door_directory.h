// A throw-away door directory that is the current directory while it lives:
// the door keeps its log and message files there by bare name.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_dir.h"

class DoorDirectory : public TempDir {
 public:
  DoorDirectory() : saved_(std::filesystem::current_path()) { std::filesystem::current_path(path()); }
  ~DoorDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(saved_, ignored);
  }

  // The whole of a file of the directory, "" when it does not exist.
  std::string Read(const std::string& name) const {
    std::ifstream in(path() + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Has(const std::string& name) const { return std::filesystem::exists(path() + name); }

 private:
  std::filesystem::path saved_;
};
