// The real door binary run as a BBS runs it, with the test as its caller.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

#include "support/loopback.h"
#include "support/whole_file.h"  // ReadWhole, for the tests of the door's files

struct DoorProcess {
  pid_t pid = -1;
  int caller_fd = -1;   // the caller's end of the line
  int stderr_fd = -1;   // what the door wrote on standard error
  std::string received; // everything the caller has read so far
};

// A fresh door directory with a drop file for an ANSI call at the
// given speed (0: a local one), and an EXITINFO.BBS.
std::string MakeDoorDirectory(int speed = 2400, int graphics = 1, int minutes = 60);

// Starts the door in dir with the caller on a socket pair as standard input
// and output. extra_env entries are NAME=VALUE.
DoorProcess StartDoorOnSocket(const std::string& dir, const std::vector<std::string>& extra_env = {});
// The same with the caller on a pseudo-terminal (the door's stdio is the
// slave side; caller_fd is the master).
// modes_before: the pty's modes before the door could change them.
// stderr_on_line: standard error is the same terminal, as a BBS that runs
// standard I/O doors on a terminal of its own hands it over.
DoorProcess StartDoorOnPty(const std::string& dir, int* slave_fd, const std::vector<std::string>& extra_env = {},
                           termios* modes_before = nullptr, bool stderr_on_line = false);

// Reads until the text has arrived (true) or seconds pass (false).
bool ReadUntil(DoorProcess& door, const std::string& text, double seconds = 20);
void Send(DoorProcess& door, const std::string& bytes);
// Waits for text, forgets what came so far and answers; false when the
// text did not come.
bool AnswerWhen(DoorProcess& door, const std::string& text, const std::string& answer, double seconds = 20);
// A message line: the door sends the line's position and then drops the
// keys typed so far, so the caller gives it a moment before typing.
bool TypeLineWhen(DoorProcess& door, const std::string& position, const std::string& line);

// Waits for the door to end; the exit status, or -1 when it did not end in
// time (it is then killed).
int WaitForExit(DoorProcess& door, double seconds = 20);
std::string ReadStderr(DoorProcess& door);

// Starts the door in dir with the caller's line elsewhere, as OYEZ_LINE in
// extra_env names it; standard input and output are /dev/null, or the
// sysop's terminal (a pty's slave side) when sysop_terminal is not -1.
// inherit_fd, when not -1, is handed to the door as descriptor as_fd.
// caller_fd stays -1 until the test has the caller's end.
DoorProcess StartDoorWithLine(const std::string& dir, const std::vector<std::string>& extra_env,
                              int inherit_fd = -1, int as_fd = -1, int sysop_terminal = -1);

// A program built beside the door (OYEZ_BINARY): oyez-sysop, oyez-launch.
std::string BesideTheDoor(const std::string& name);
// The launcher's binary: OYEZ_LAUNCH_BINARY, or oyez-launch beside the door.
std::string LauncherBinary();

// Starts oyez-launch with args in dir (its current directory), as a BBS
// does: standard input and output /dev/null, RA not set, inherit_fd (when
// not -1) handed over as descriptor as_fd; program, when given, in place of
// the launcher that was built.
DoorProcess StartLauncher(const std::string& dir, const std::vector<std::string>& args, int inherit_fd = -1,
                          int as_fd = -1, const std::vector<std::string>& extra_env = {},
                          const std::string& program = "");

// A user a process runs as: its user and group ids (the group its only
// one) and its umask.
struct RunAs {
  uid_t uid = 0;
  gid_t gid = 0;
  mode_t umask = 022;
};

// The same with the caller on a socket pair as standard input and output;
// as, when given, is who the launcher runs as.
DoorProcess StartLauncherOnSocket(const std::string& dir, const std::vector<std::string>& args,
                                  const std::vector<std::string>& extra_env = {}, const RunAs* as = nullptr,
                                  const std::string& program = "");

// A program run to its end in dir, standard input /dev/null, as the user
// when as is given: its exit status (-1 when it did not end within seconds,
// and was killed), standard output and standard error.
struct ToolRun {
  int status = -1;
  std::string out, err;
};
ToolRun RunTool(const std::string& dir, const std::vector<std::string>& argv, const RunAs* as = nullptr,
                double seconds = 20);

int AcceptWithin(int listener, double seconds = 20);  // -1 when nobody came
// True once something listens on 127.0.0.1:port, without connecting to it.
bool WaitForListener(int port, double seconds = 20);

// Runs a tmux command on a server of the test's own (-L server); its
// standard output.
std::string Tmux(const std::string& server, const std::string& args);

// Whether s is well-formed UTF-8 throughout.
bool ValidUtf8(const std::string& s);
