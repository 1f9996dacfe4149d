/*
 * Renames real files in a temporary directory and checks the return value, errno and what is left
 * on disk. One test covers a rename over an existing file, the other a table of renames that must
 * fail.
 */
#include "platform/rename_path.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_dir.h"

namespace {

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(RenamePath, ReplacesTheTargetInOneStep) {
  TempDir dir;
  const std::string from = dir.Write(".NEW", "new"), to = dir.Write("OLD", "old");
  ASSERT_EQ(RenamePath(from, to), 0);
  EXPECT_EQ(Contents(to), "new");
  EXPECT_FALSE(std::filesystem::exists(from));
}

// Relative names count from the working directory, and each failure gives
// rename's own error number.
TEST(RenamePath, FailsAsRenameDoes) {
  TempDir dir;
  // The working directory belongs to the whole process, so it is put back at the end for the tests
  // that run after this one.
  const std::filesystem::path old_dir = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  dir.Write("FILE", "x");
  std::filesystem::create_directories("DIR/INSIDE");
  struct Case {
    const char* from;
    const char* to;
    int error;
  } const cases[] = {{"MISSING", "FILE", ENOENT}, {"FILE", "DIR", EISDIR}, {"FILE", "NOWHERE/FILE", ENOENT}};
  for (const Case& c : cases) {
    // Cleared so that an ENOENT left by an earlier case cannot pass for this one's.
    errno = 0;
    EXPECT_EQ(RenamePath(c.from, c.to), -1) << c.from << " -> " << c.to;
    EXPECT_EQ(errno, c.error) << c.from << " -> " << c.to;
  }
  // FILE was the target of one failed rename and the source of two, and must have come through
  // them all.
  EXPECT_EQ(Contents("FILE"), "x");
  std::filesystem::current_path(old_dir);
}

}  // namespace
