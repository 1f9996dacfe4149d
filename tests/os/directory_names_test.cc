/*
 * Checks that listing a large directory appends each entry's name exactly once, and that a failed
 * listing returns false with the reason in errno and adds no names.
 */
#include "os/directory_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

// More entries than one read of the directory returns: every name comes
// once, a subdirectory among them, and neither "." nor "..".
TEST(ListDirectory, EveryNameOnceAcrossManyReads) {
  TempDir dir;
  std::set<std::string> made;
  for (int i = 0; i < 400; ++i) {
    const std::string name = "entry-with-a-long-name-to-fill-the-buffer-" + std::to_string(i) + (i % 2 ? ".ANS" : "");
    dir.Write(name, "x");
    made.insert(name);
  }
  std::filesystem::create_directory(dir.path() + "sub");
  made.insert("sub");
  std::vector<std::string> names{"kept"};
  ASSERT_TRUE(ListDirectory(dir.path(), names));
  EXPECT_EQ(names.front(), "kept");  // appended to what was there
  const std::set<std::string> listed(names.begin() + 1, names.end());
  // A set drops repeats, so equal sizes prove no name came twice; the next comparison then catches
  // names that are missing or extra, the dot entries included.
  EXPECT_EQ(listed.size(), names.size() - 1);
  EXPECT_EQ(listed, made);
}

TEST(ListDirectory, WhatCannotBeListedSaysWhy) {
  TempDir dir;
  const std::string file = dir.Write("FILE", "x");
  const struct {
    std::string path;
    int error;
  } cases[] = {{dir.path() + "missing", ENOENT}, {file, ENOTDIR}};
  for (const auto& c : cases) {
    std::vector<std::string> names;
    // Cleared for each case, so an error left by the one before cannot pass for this one's.
    errno = 0;
    EXPECT_FALSE(ListDirectory(c.path, names)) << c.path;
    EXPECT_EQ(errno, c.error) << c.path;
    EXPECT_TRUE(names.empty());
  }
}

}  // namespace
