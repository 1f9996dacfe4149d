// oyez-launch and the door as real BBSes run them, without the BBSes: a
// socket door whose BBS keeps speaking telnet to the caller itself, stdio
// doors started from a DOOR32.SYS, a node directory with a drop file left
// by another door, and a door directory shared by two users of one group.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/door_dialogue.h"
#include "e2e/door_process.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr int kHandle = 5;
const char kSynchronet[] = "Synchronet BBS for Linux  Version 3.22";

bool ExitedWith(int status, int code) { return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == code; }

std::string Door32(const std::string& type, const std::string& handle, const std::string& software, int node = 1) {
  return type + "\r\n" + handle + "\r\n38400\r\n" + software + "\r\n1\r\nJohn Smith\r\nSparky\r\n90\r\n45\r\n1\r\n" +
         std::to_string(node) + "\r\n";
}

std::string DoorSys(const std::string& name, int node) {
  return "COM1:\r\n19200\r\n8\r\n" + std::to_string(node) + "\r\n19200\r\nY\r\nN\r\nY\r\nY\r\n" + name +
         "\r\nLeeds\r\n\r\n\r\n\r\n50\r\n1\r\n\r\n2700\r\n45\r\nGR\r\n";
}

// A BBS's node directory and the door's own directory.
struct Bbs {
  TempDir root;
  std::string node_dir = root.path() + "node1";
  std::string door_dir = root.path() + "door";
  Bbs() {
    fs::create_directory(node_dir);
    fs::create_directory(door_dir);
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(node_dir + "/" + name, std::ios::binary) << bytes;
  }
};

void QuitAtTheMenu(DoorProcess& door) {
  Step(door, "Your Command", "q");
  Step(door, "Press *ANY* Key to Quit: ", "x");
}

// The passthru socket of a BBS that goes on speaking telnet to the caller
// and converting for it: a loopback TCP connection, of which the door gets
// one end and the BBS reads the other, showing the caller whatever comes.
struct Passthru {
  int listener = -1, bbs = -1, door = -1;
  Passthru() {
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
      return;
    bbs = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(bbs, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return;
    door = AcceptWithin(listener, 5);
  }
  ~Passthru() {
    close(listener);
    close(bbs);
    close(door);
  }
};

TEST(BbsDoors, APassthruSocketGetsNoTelnetAndLogOffAsksTheBbsToHangUp) {
  Bbs bbs;
  bbs.Write("DOOR32.SYS", Door32("2", std::to_string(kHandle), kSynchronet));
  Passthru line;
  ASSERT_GE(line.door, 0);
  DoorProcess door = StartLauncher(bbs.root.path(), {"--door-dir", bbs.door_dir, bbs.node_dir}, line.door, kHandle);
  door.caller_fd = line.bbs;

  ASSERT_TRUE(ReadUntil(door, "\x1b[6n")) << door.received << ReadStderr(door);
  EXPECT_EQ(door.received.find('\xff'), std::string::npos) << "telnet commands the BBS would show the caller";
  Send(door, "\x1b[1;1R");
  Step(door, "cOnTinUe", " ");
  ASSERT_TRUE(ReadUntil(door, "Your Command") && ReadUntil(door, "]: "));
  EXPECT_EQ(door.received.find('\xff'), std::string::npos);
  Send(door, "l");
  Step(door, "LogOff? [", "y");
  Step(door, "Press Any Key to LogOff: ", "x");
  EXPECT_TRUE(ExitedWith(WaitForExit(door), 0)) << ReadStderr(door);
  EXPECT_NE(door.received.find("Goodbye and Thanks for Calling Synchronet!"), std::string::npos) << door.received;

  EXPECT_TRUE(fs::exists(bbs.node_dir + "/hangup.now")) << "the BBS's own way to hang up";
  // The BBS keeps the socket: it was not shut down under it.
  const char word[] = "menu";
  EXPECT_EQ(send(line.door, word, 4, MSG_NOSIGNAL), 4) << "the BBS can still write to the caller";
  char got[8] = {};
  pollfd p{line.bbs, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 2000), 1);
  EXPECT_EQ(recv(line.bbs, got, sizeof got, 0), 4);
  EXPECT_NE(ReadWhole(bbs.door_dir + "/OYEZ.LOG").find("has properly logged off via OYEZ.."), std::string::npos);
}

// A stdio door: the caller is on the launcher's standard streams, whatever
// the DOOR32.SYS's handle says.
struct StdioCase {
  const char* what;
  std::string door32;
  std::vector<std::string> args;
  std::vector<std::string> env;
};

TEST(BbsDoors, StdioDoorsStartFromADoor32SysAsRemoteCalls) {
  const std::vector<StdioCase> cases = {
      {"comm type 2, handle -1 (ENiGMA)", Door32("2", "-1", "Kit BBS"), {}, {}},
      {"the same with OYEZ_LINE=stdio", Door32("2", "-1", "Kit BBS"), {}, {"OYEZ_LINE=stdio"}},
      {"comm type 0, handle -1, --line stdio (Synchronet)", Door32("0", "-1", kSynchronet), {"--line", "stdio"}, {}},
  };
  for (const StdioCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bbs bbs;
    bbs.Write("DOOR32.SYS", c.door32);
    std::vector<std::string> args = {"--door-dir", bbs.door_dir};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(bbs.node_dir + "/DOOR32.SYS");
    DoorProcess door = StartLauncherOnSocket(bbs.root.path(), args, c.env);
    ASSERT_TRUE(AnswerWhen(door, "\x1b[6n", "\x1b[1;1R")) << "a local call asks nothing: " << ReadStderr(door);
    Step(door, "cOnTinUe", " ");
    QuitAtTheMenu(door);
    EXPECT_TRUE(ExitedWith(WaitForExit(door), 0)) << ReadStderr(door);
    EXPECT_EQ(ReadWhole(bbs.door_dir + "/nodes/1/DORINFO1.DEF").find("\r\nCOM0\r\n"), std::string::npos);
  }
}

TEST(BbsDoors, ANodeDirectoryGivesTheDropFileWrittenForThisCall) {
  Bbs bbs;
  bbs.Write("DOOR32.SYS", Door32("2", "9", "Mystic BBS v1.12", 4));  // an earlier caller's, for another door
  fs::last_write_time(bbs.node_dir + "/DOOR32.SYS", fs::file_time_type::clock::now() - std::chrono::hours(1));
  bbs.Write("DOOR.SYS", DoorSys("Mary Jones", 3));
  DoorProcess door = StartLauncherOnSocket(bbs.root.path(), {"--door-dir", bbs.door_dir, bbs.node_dir});
  ASSERT_TRUE(AnswerWhen(door, "\x1b[6n", "\x1b[1;1R")) << ReadStderr(door);
  Step(door, "cOnTinUe", " ");
  QuitAtTheMenu(door);
  EXPECT_TRUE(ExitedWith(WaitForExit(door), 0));
  EXPECT_EQ(ReadStderr(door), "oyez-launch: " + bbs.node_dir +
                                  ": took DOOR.SYS, the newest drop file (also there: DOOR32.SYS)\n");
  EXPECT_NE(ReadWhole(bbs.door_dir + "/nodes/3/DORINFO1.DEF").find("\r\nMary\r\nJones\r\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(bbs.door_dir + "/nodes/4"));
}

// --- Two users of the door's group ------------------------------------------------------

constexpr gid_t kDoorGroup = 64000;

// The door directory as the sysop's guide sets it up: owned by the sysop,
// the door's group, group-writable and set-group-ID; each user's umask 002.
TEST(BbsDoors, TwoUsersOfTheDoorsGroupShareItsDirectoryWithUmask002) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as two users";
  Bbs bbs;
  const std::string bin = bbs.root.path() + "bin/";
  fs::create_directory(bin);
  for (const char* name : {"oyez", "oyez-launch", "oyez-sysop"}) fs::copy_file(BesideTheDoor(name), bin + name);
  fs::permissions(bbs.root.path(), fs::perms(0755));
  ASSERT_EQ(chown(bbs.door_dir.c_str(), 0, kDoorGroup), 0);
  ASSERT_EQ(chmod(bbs.door_dir.c_str(), 02775), 0);
  const std::string node2 = bbs.root.path() + "node2";
  fs::create_directory(node2);
  bbs.Write("DOOR.SYS", DoorSys("Ann Lee", 1));
  std::ofstream(node2 + "/DOOR.SYS", std::ios::binary) << DoorSys("Bob Marx", 2);

  const RunAs ann{64001, kDoorGroup, 002}, bob{64002, kDoorGroup, 002};
  const std::vector<std::pair<const RunAs*, std::string>> calls = {{&ann, bbs.node_dir}, {&bob, node2}};
  for (const auto& [as, node_dir] : calls) {
    SCOPED_TRACE(node_dir);
    DoorProcess door = StartLauncherOnSocket(bbs.root.path(), {"--door-dir", bbs.door_dir, node_dir}, {}, as,
                                             bin + "oyez-launch");
    ASSERT_EQ(ToTheMenu(door), "") << ReadStderr(door);
    ASSERT_EQ(WriteSignedWithTheAlias(door, "From " + node_dir.substr(node_dir.size() - 5)), "") << door.received;
    QuitAtTheMenu(door);
    EXPECT_TRUE(ExitedWith(WaitForExit(door), 0));
    EXPECT_EQ(ReadStderr(door), "");
  }
  EXPECT_NE(ReadWhole(bbs.door_dir + "/OYEZ.ASC").find("From node2"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(stat((bbs.door_dir + "/nodes/2/DORINFO1.DEF").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  ASSERT_EQ(stat((bbs.door_dir + "/nodes").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0775u);

  for (const RunAs* as : {&ann, &bob}) {
    const ToolRun list = RunTool(bbs.door_dir, {bin + "oyez-sysop", "list"}, as);
    EXPECT_TRUE(ExitedWith(list.status, 0)) << list.err;
    EXPECT_NE(list.out.find("From node2"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("From node1"), std::string::npos) << list.out;
  }
  // One who is not of the group cannot read the files: an error, not an empty wall.
  ASSERT_EQ(chmod((bbs.door_dir + "/OYEZ.DAT").c_str(), 0660), 0);
  const RunAs outsider_user{64003, 64003, 022};
  const ToolRun outsider = RunTool(bbs.door_dir, {bin + "oyez-sysop", "list"}, &outsider_user);
  EXPECT_TRUE(ExitedWith(outsider.status, 1)) << outsider.out;
  EXPECT_NE(outsider.err.find("OYEZ.DAT: Permission denied"), std::string::npos) << outsider.err;
}

}  // namespace
