// oyez-launch run as a BBS runs it: from the BBS's DOOR32.SYS, with the
// caller's socket handed over as a descriptor.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/door_dialogue.h"
#include "e2e/door_process.h"
#include "support/temp_dir.h"
#include "support/whole_file.h"

namespace {

// The same number goes to StartLauncher as as_fd; if the two differed, the launcher would be told
// of a descriptor it does not hold.
constexpr int kHandle = 5;  // the descriptor number the BBS puts in DOOR32.SYS

// A BBS's node directory (passed without its trailing slash) and the door's
// own directory.
struct Bbs {
  // Declared first because the two paths below are built from it; its path already ends in a
  // slash.
  TempDir root;
  std::string node_dir = root.path() + "node1";
  std::string door_dir = root.path() + "door";
  Bbs() {
    std::filesystem::create_directory(node_dir);
    std::filesystem::create_directory(door_dir);
  }
  void WriteDoor32(int handle) const {
    std::ofstream(node_dir + "/DOOR32.SYS", std::ios::binary)
        << "2\r\n" << handle << "\r\n38400\r\nSynchronet 3.19b\r\n12\r\nJohn Smith\r\nNightowl\r\n90\r\n45\r\n1\r\n2\r\n";
  }
};

TEST(LaunchCall, ASocketHandleCallerWritesAMessageSignedWithTheHandle) {
  Bbs bbs;
  bbs.WriteDoor32(kHandle);
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  DoorProcess door = StartLauncher(bbs.root.path(), {"--door-dir", bbs.door_dir, bbs.node_dir}, fds[1], kHandle);
  close(fds[1]);
  door.caller_fd = fds[0];

  // Answers the door's cursor query with a position report, row 12 and column 40.
  Step(door, "\x1b[6n", "\x1b[12;40R");
  Step(door, "cOnTinUe", " ");
  // Only waits and sends nothing, since WriteSignedWithTheAlias types the menu key itself.
  ASSERT_TRUE(ReadUntil(door, "Your Command") && ReadUntil(door, "]: "));
  ASSERT_EQ(WriteSignedWithTheAlias(door, "Launched from DOOR32.SYS"), "") << door.received;
  Step(door, "Your Command", "q");
  Step(door, "Press *ANY* Key to Quit: ", "x");
  const int status = WaitForExit(door);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ReadStderr(door);

  const std::string node = bbs.door_dir + "/nodes/2/";
  EXPECT_EQ(ReadWhole(node + "EXITINFO.BBS").size(), 2363u);
  // Ten letters and CR LF make the 12 bytes: the name is kept from "Synchronet 3.19b" without its
  // version.
  EXPECT_EQ(ReadWhole(node + "DORINFO1.DEF").substr(0, 12), "Synchronet\r\n");
  const std::string ansi = ReadWhole(bbs.door_dir + "/OYEZ.ANS");
  // The wall shows the handle and the two words typed in the dialogue, while the log line below
  // has the real name.
  EXPECT_NE(ansi.find("\x1b[0;1mNightowl \x1b[0mQuietly Murmurs"), std::string::npos) << ansi;
  EXPECT_NE(ReadWhole(bbs.door_dir + "/OYEZ.LOG").find("John Smith has written a new message"), std::string::npos);
}

// A stdio door: the BBS runs the launcher with the caller on its standard
// streams and a DOOR.SYS (here the short form, LF) in its node directory.
TEST(LaunchCall, ADoorSysCallerOnStandardInputAndOutput) {
  Bbs bbs;
  std::ofstream(bbs.node_dir + "/door.sys", std::ios::binary)
      << "COM1:\n19200\n8\n3\n19200\nY\nN\nY\nY\nMary Jones\nLeeds\n\n\n\n50\n1\n\n2700\n45\nGR\n";
  DoorProcess door = StartLauncherOnSocket(bbs.root.path(), {"--door-dir", bbs.door_dir, "--bbs-name", "Owl Wall",
                                                             bbs.node_dir});
  Step(door, "\x1b[6n", "\x1b[12;40R");
  Step(door, "cOnTinUe", " ");
  Step(door, "Your Command", "q");
  Step(door, "Press *ANY* Key to Quit: ", "x");
  const int status = WaitForExit(door);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ReadStderr(door);
  EXPECT_NE(ReadWhole(bbs.door_dir + "/OYEZ.LOG").find("Mary Jones"), std::string::npos);
  EXPECT_EQ(ReadWhole(bbs.door_dir + "/nodes/3/DORINFO1.DEF").substr(0, 10), "Owl Wall\r\n");
}

TEST(LaunchCall, AHandleThatIsNotOpenStartsNothing) {
  Bbs bbs;
  // No descriptor is handed over and Spawn closes everything from 3 up, so 9 is certain to be
  // closed in the launcher.
  bbs.WriteDoor32(9);
  DoorProcess door = StartLauncher(bbs.root.path(), {"--door-dir", bbs.door_dir, bbs.node_dir + "/"});
  const int status = WaitForExit(door);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
  // The message names the file and the line of the handle, with a single slash although the
  // directory was passed with one at its end.
  EXPECT_EQ(ReadStderr(door),
            "oyez-launch: " + bbs.node_dir + "/DOOR32.SYS:2: handle 9 is not an open descriptor\n");
  EXPECT_FALSE(std::filesystem::exists(bbs.door_dir + "/nodes"));
}

TEST(LaunchCall, ADoorBinaryNeitherBesideNorOnPathStartsNothing) {
  Bbs bbs;
  bbs.WriteDoor32(kHandle);
  // The built launcher has the door beside it, so a copy runs from a directory without one, and
  // PATH leads nowhere. The handle is a real open socket, which leaves the absent binary as the
  // reason to stop.
  const std::string alone = bbs.root.path() + "oyez-launch";
  std::filesystem::copy_file(LauncherBinary(), alone);
  std::filesystem::permissions(alone, std::filesystem::perms::owner_all);
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  DoorProcess door = StartLauncher(bbs.root.path(), {"--door-dir", bbs.door_dir, bbs.node_dir}, fds[1], kHandle,
                                   {"PATH=/nonexistent"}, alone);
  close(fds[1]);
  close(fds[0]);
  const int status = WaitForExit(door);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
  EXPECT_NE(ReadStderr(door).find("oyez-launch: oyez: the door's binary is neither beside oyez-launch"),
            std::string::npos);
  // The search for the binary fails before any node directory is made.
  EXPECT_FALSE(std::filesystem::exists(bbs.door_dir + "/nodes"));
}

}  // namespace
