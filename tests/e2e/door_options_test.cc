// The door asked by a person rather than a BBS: its options, a script of
// keys that runs dry, the screen file of a refusal, the listening port.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "e2e/door_process.h"
#include "support/loopback.h"
#include "support/temp_dir.h"

namespace {

struct DoorRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::string Drain(int fd) {
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  close(fd);
  return text;
}

// The door in dir with one argument and the keys (if any) on standard
// input, which then ends; env entries NAME=VALUE are added, "RA" alone
// removes RA.
DoorRun RunDoor(const std::string& dir, const std::string& argument, const std::vector<std::string>& env = {},
                const std::string& keys = "") {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {};
  if (write(in[1], keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) return {};
  close(in[1]);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd = 3; fd < 256; ++fd) close(fd);
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("RA", "/bbs", 1);
    for (const std::string& e : env) {
      if (e == "RA") unsetenv("RA");
      else putenv(strdup(e.c_str()));
    }
    const char* binary = getenv("OYEZ_BINARY");
    execl(binary, binary, argument.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  DoorRun run;
  run.out = Drain(out[0]);
  run.err = Drain(err[0]);
  waitpid(pid, &run.status, 0);
  return run;
}

bool ExitedWith(int status, int code) { return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == code; }

TEST(DoorOptions, HelpAndVersionAnswerAndStartNothing) {
  TempDir dir;
  const DoorRun help = RunDoor(dir.path(), "--help");
  EXPECT_TRUE(ExitedWith(help.status, 0));
  EXPECT_EQ(help.out.rfind("Usage: oyez [NODE-DIRECTORY/]\n", 0), 0u) << help.out;
  const DoorRun version = RunDoor(dir.path(), "--version");
  EXPECT_TRUE(ExitedWith(version.status, 0));
  EXPECT_EQ(version.out.rfind("oyez v", 0), 0u) << version.out;
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "OYEZ.LOG")) << "the door did not run";
}

// Nobody is left to type once standard input has ended: the call ends as
// at a lost carrier, long before the inactivity time-out.
TEST(DoorOptions, AScriptThatRunsDryEndsTheLocalCallAtOnce) {
  const std::string dir = MakeDoorDirectory(0);
  const std::string screen = dir + "/screen.txt";
  const DoorRun run = RunDoor(dir, dir + "/", {"OYEZ_SCREEN=" + screen});
  EXPECT_TRUE(ExitedWith(run.status, 0)) << run.status << run.err;
  std::ifstream in(screen);
  const std::string shown((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(shown.find("* Lost Carrier!"), std::string::npos) << shown;
  std::filesystem::remove_all(dir);
}

// The script's keys are all taken before its end counts.
TEST(DoorOptions, AScriptThatQuitsIsTakenToItsLastKey) {
  const std::string dir = MakeDoorDirectory(0);
  const DoorRun run = RunDoor(dir, dir + "/", {}, " Qx");
  EXPECT_TRUE(ExitedWith(run.status, 0)) << run.status << run.err;
  std::ifstream in(dir + "/OYEZ.LOG");
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("John Smith has Quit OYEZ & Returned to the BBS"), std::string::npos) << log;
  std::filesystem::remove_all(dir);
}

TEST(DoorOptions, ARefusalBeforeTheCallLeavesItsScreen) {
  const std::string dir = MakeDoorDirectory(0);
  const std::string screen = dir + "/screen.txt";
  const DoorRun run = RunDoor(dir, dir + "/", {"RA", "OYEZ_SCREEN=" + screen});
  EXPECT_TRUE(ExitedWith(run.status, 0));
  std::ifstream in(screen);
  const std::string shown((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(shown.find("Set Your RA Environment!"), std::string::npos) << shown;
  std::filesystem::remove_all(dir);
}

TEST(DoorOptions, AListeningDoorSaysWhereItWaits) {
  const int port = FreeLoopbackPort();
  DoorProcess door = StartDoorWithLine(MakeDoorDirectory(), {"OYEZ_LINE=listen:" + std::to_string(port)});
  ASSERT_TRUE(WaitForListener(port));
  kill(door.pid, SIGTERM);
  EXPECT_GE(WaitForExit(door, 5), 0);
  EXPECT_EQ(ReadStderr(door).rfind("oyez: waiting for a caller on 127.0.0.1:" + std::to_string(port) + "\n", 0), 0u);
}

}  // namespace
