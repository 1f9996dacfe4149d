/*
 * Checks the steps around starting a program: replacing a file whole, making nested directories,
 * testing descriptors, and finding a program beside the caller or on PATH. Each test works on real
 * files or descriptors, and failures must come with a reason wherever the call takes an error
 * string.
 */
#include "os/dos_files.h"
#include "os/launch_process.h"
#include "os/replace_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_dir.h"
#include "support/whole_file.h"

namespace {

TEST(ReplaceFile, TheFileIsReplacedWholeAndNoTemporaryStays) {
  TempDir dir;
  const std::string path = dir.path() + "EXITINFO.BBS";
  dir.Write("EXITINFO.BBS", "old");
  std::string error;
  // The length keeps the NUL and what follows it, so a write that stopped at the NUL would be
  // noticed.
  const std::string bytes("new\0bytes", 9);
  ASSERT_TRUE(ReplaceFile(path, bytes, true, error)) << error;
  EXPECT_EQ(ReadWhole(path), bytes);
  int files = 0;
  // A temporary file left beside the target would make this two.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);

  EXPECT_FALSE(ReplaceFile(dir.path() + "missing/EXITINFO.BBS", bytes, false, error));
  EXPECT_FALSE(error.empty());
}

TEST(LaunchProcess, MakesNestedDirectoriesAndRefusesAFileInTheWay) {
  TempDir dir;
  std::string error;
  EXPECT_TRUE(LaunchMakeDirectories(dir.path() + "nodes/12", error)) << error;
  EXPECT_TRUE(DosIsDirectory(dir.path() + "nodes/12"));
  EXPECT_TRUE(LaunchMakeDirectories(dir.path() + "nodes/12", error)) << "an existing one is fine";
  dir.Write("plain", "x");
  EXPECT_FALSE(LaunchMakeDirectories(dir.path() + "plain/1", error));
  EXPECT_NE(error.find("plain"), std::string::npos) << error;
}

TEST(LaunchProcess, DescriptorsOpenAndClosed) {
  const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(LaunchDescriptorOpen(fd));
  close(fd);
  EXPECT_FALSE(LaunchDescriptorOpen(fd));
  // A negative number counts as closed.
  EXPECT_FALSE(LaunchDescriptorOpen(-1));
}

TEST(LaunchProcess, TheProgramBesideComesBeforePath) {
  TempDir dir;
  const std::string beside = dir.Write("oyez", "#!/bin/sh\n");
  // Being beside is not enough: without the execute bit the file is passed over, as "plain" is
  // below.
  chmod(beside.c_str(), 0755);
  EXPECT_EQ(LaunchFindProgram("oyez", dir.path()), beside);
  EXPECT_EQ(LaunchFindProgram("sh", dir.path()).substr(0, 1), "/") << "sh is found on PATH";
  dir.Write("plain", "not executable");
  // Asks only that the result is not the file in this directory, since PATH might hold a program
  // of that name.
  EXPECT_EQ(LaunchFindProgram("plain", dir.path()).find(dir.path()), std::string::npos);
  EXPECT_EQ(LaunchFindProgram("no-such-program-here", dir.path()), "");
}

TEST(LaunchProcess, SelfDirectoryEndsWithASlash) {
  const std::string self = LaunchSelfDirectory();
  ASSERT_FALSE(self.empty());
  EXPECT_EQ(self.back(), '/');
  EXPECT_TRUE(DosIsDirectory(self));
}

}  // namespace
