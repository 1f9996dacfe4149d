/*
 * Starts the door, its launcher or another tool as a child process and plays the caller at the far
 * end of a socket pair, pseudo-terminal or inherited descriptor. The Start functions fork through
 * Spawn and return a DoorProcess that holds the pid, the caller's end and the read end of a stderr
 * pipe. ReadUntil gathers the door's output in received, AnswerWhen and TypeLineWhen empty it
 * before they reply, and WaitForExit keeps reading while it reaps the child. ReadStderr is for
 * afterwards, when everything the door wrote is in the pipe. RunTool stands apart and does its own
 * fork, reading and reaping.
 */
#include "e2e/door_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "support/drop_fixtures.h"

namespace {

// Monotonic seconds, so a change of the wall clock neither shortens nor stretches a time-out.
double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// The path is used after the child's chdir and execl does not search PATH, so a relative
// OYEZ_BINARY would be looked up inside the door directory.
std::string Binary() {
  const char* path = getenv("OYEZ_BINARY");
  return path ? path : "oyez";
}


// inherit_fd, when not -1, is handed to the door as descriptor as_fd. With
// a command, that runs instead of the door, without RA in its environment.
pid_t Spawn(const std::string& dir, int in_fd, int out_fd, int err_fd,
            const std::vector<std::string>& extra_env, int inherit_fd = -1, int as_fd = -1,
            const std::vector<std::string>* command = nullptr, const RunAs* as = nullptr) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // A new session has no controlling terminal, which TIOCSCTTY below requires of the session
  // leader that asks for one.
  setsid();
  if (as) {
    // The user id goes last: once setuid has given up root, the group calls would be refused.
    if (setgroups(1, &as->gid) != 0 || setgid(as->gid) != 0 || setuid(as->uid) != 0) _exit(125);
    umask(as->umask);
  }
  if (isatty(in_fd)) ioctl(in_fd, TIOCSCTTY, 0);
  dup2(in_fd, 0);
  dup2(out_fd, 1);
  dup2(err_fd, 2);
  // dup2 gives a copy without close-on-exec, but onto the same number it does nothing and would
  // leave that flag set, so there it is cleared by hand.
  if (inherit_fd >= 0) {
    if (inherit_fd == as_fd) fcntl(as_fd, F_SETFD, 0);
    else dup2(inherit_fd, as_fd);
  }
  // Closes the test's other descriptors, among them the caller's end of the line; a copy left in
  // the door would keep the line from ever looking hung up. With inherit_fd 7 and as_fd 5, 7 is
  // closed and 5 stays.
  for (int fd = 3; fd < 256; ++fd)
    if (fd != as_fd || inherit_fd < 0) close(fd);
  if (chdir(dir.c_str()) != 0) _exit(126);
  if (command) unsetenv("RA");
  else setenv("RA", "/bbs", 1);
  // Settings from the shell that runs the tests must not reach the door. They are removed before
  // extra_env is added, so a test can still set any of them, RA included.
  unsetenv("OYEZ_LINE");
  unsetenv("OYEZ_TELNET");
  unsetenv("OYEZ_CHARSET");
  unsetenv("OYEZ_HANGUP_FILE");
  for (const char* setting : {"OYEZ_HISTORY", "OYEZ_SCREEN", "OYEZ_WRITE_LEVEL", "OYEZ_WRITE_EVERY"}) unsetenv(setting);
  // putenv keeps the pointer itself, hence a copy that is never freed; exec discards it with the
  // rest of the child's memory.
  for (const std::string& e : extra_env) putenv(strdup(e.c_str()));
  if (command) {
    std::vector<char*> args;
    for (const std::string& arg : *command) args.push_back(strdup(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  const std::string binary = Binary();
  // The door takes its directory with a trailing slash, while dir comes without one.
  const std::string prefix = dir + "/";
  execl(binary.c_str(), binary.c_str(), prefix.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

int StderrPipe(int* write_end) {
  int p[2];
  if (pipe(p) != 0) return -1;
  // Non-blocking on the read end only: ReadStderr then stops at an empty pipe even if some process
  // still holds the write end, and the door's own writes are unaffected.
  fcntl(p[0], F_SETFL, O_NONBLOCK);
  *write_end = p[1];
  return p[0];
}

}  // namespace

// The directories made for the doors of this test process, removed when it
// exits (a door's own process ends with _exit or exec and removes nothing).
// Doors may be started from several threads at once.
struct MadeDirectories {
  std::mutex lock;
  std::vector<std::string> paths;
  ~MadeDirectories() {
    // The error_code overload keeps a failed removal from throwing out of a destructor, which
    // would end the test process.
    std::error_code ignored;
    for (const std::string& path : paths) std::filesystem::remove_all(path, ignored);
  }
};

std::string MakeDoorDirectory(int speed, int graphics, int minutes) {
  // A function-local static is built once even when threads race to it, and its destructor runs at
  // normal exit. The mutex is still needed for the vector.
  static MadeDirectories made;
  // mkdtemp replaces the X's in place, so the template has to be a writable array.
  char tmpl[] = "/tmp/oyez-e2e-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  {
    const std::lock_guard<std::mutex> hold(made.lock);
    made.paths.push_back(dir);
  }
  CallFiles call;
  call.speed = speed;
  call.graphics = graphics;
  call.minutes = minutes;
  WriteCallFiles(dir + "/", call);
  return dir;
}

DoorProcess StartDoorOnSocket(const std::string& dir, const std::vector<std::string>& extra_env) {
  DoorProcess door;
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return door;
  int err_write = -1;
  door.stderr_fd = StderrPipe(&err_write);
  door.pid = Spawn(dir, fds[1], fds[1], err_write, extra_env);
  // With the parent's copy of the door's end gone, a read on caller_fd returns 0 once the door has
  // ended; with it open, ReadUntil would wait out its time.
  close(fds[1]);
  close(err_write);
  door.caller_fd = fds[0];
  return door;
}

DoorProcess StartDoorOnPty(const std::string& dir, int* slave_fd, const std::vector<std::string>& extra_env,
                           termios* modes_before, bool stderr_on_line) {
  DoorProcess door;
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return door;
  // Read before Spawn, since the door may change the modes as soon as it runs.
  if (modes_before) tcgetattr(slave, modes_before);
  int err_write = -1;
  door.stderr_fd = StderrPipe(&err_write);
  door.pid = Spawn(dir, slave, slave, stderr_on_line ? slave : err_write, extra_env);
  close(err_write);
  // Both ends stay open here and pass to the test, so the terminal's modes can still be looked at
  // through slave_fd after the door has gone.
  door.caller_fd = master;
  *slave_fd = slave;
  return door;
}

// Each look starts where the text could begin in what is new, so a long
// screen is searched once, not once per read.
bool ReadUntil(DoorProcess& door, const std::string& text, double seconds) {
  const double end = Now() + seconds;
  std::size_t from = 0;
  while (door.received.find(text, from) == std::string::npos) {
    // Only the last size - 1 bytes could be the start of a split match. With 10 bytes received and
    // a text of 4, the next search starts at 7.
    from = door.received.size() >= text.size() ? door.received.size() - text.size() + 1 : 0;
    const double left = end - Now();
    if (left <= 0) return false;
    pollfd p{door.caller_fd, POLLIN, 0};
    // The added millisecond rounds up: with 0.4 ms left the timeout would otherwise be 0 and the
    // loop would spin.
    if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
    char buf[8192];
    const ssize_t n = read(door.caller_fd, buf, sizeof buf);
    // End of file or a real error gives up at once instead of waiting out the time; an interrupted
    // or empty read just tries again.
    if (n > 0) door.received.append(buf, static_cast<std::size_t>(n));
    else if (n == 0 || (errno != EINTR && errno != EAGAIN)) return false;
  }
  return true;
}

void Send(DoorProcess& door, const std::string& bytes) {
  // A write may take only part of the bytes, so the rest follows in further turns. On an error it
  // returns silently, and the test notices when the next expected text does not come.
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(door.caller_fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

bool AnswerWhen(DoorProcess& door, const std::string& text, const std::string& answer, double seconds) {
  if (!ReadUntil(door, text, seconds)) return false;
  // Forgetting the prompt keeps the next wait from matching it again. Whatever came behind it in
  // the same read is forgotten too, so text should be the last thing the door sends before it
  // waits for a key.
  door.received.clear();
  Send(door, answer);
  return true;
}

bool TypeLineWhen(DoorProcess& door, const std::string& position, const std::string& line) {
  if (!ReadUntil(door, position)) return false;
  door.received.clear();
  usleep(200 * 1000);
  Send(door, line);
  return true;
}

// Returns the raw status from waitpid, to be taken apart with WIFEXITED and WEXITSTATUS. With
// caller_fd at -1, poll ignores the entry and serves as a 20 ms pause between looks at the child.
int WaitForExit(DoorProcess& door, double seconds) {
  const double end = Now() + seconds;
  int status = 0;
  while (Now() < end) {
    // Keep reading so that the door is never held up by a full line.
    char buf[8192];
    pollfd p{door.caller_fd, POLLIN, 0};
    if (poll(&p, 1, 20) > 0) {
      const ssize_t n = read(door.caller_fd, buf, sizeof buf);
      if (n > 0) door.received.append(buf, static_cast<std::size_t>(n));
    }
    if (waitpid(door.pid, &status, WNOHANG) == door.pid) return status;
  }
  kill(door.pid, SIGKILL);
  waitpid(door.pid, &status, 0);
  return -1;
}

std::string ReadStderr(DoorProcess& door) {
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(door.stderr_fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

DoorProcess StartDoorWithLine(const std::string& dir, const std::vector<std::string>& extra_env, int inherit_fd,
                              int as_fd, int sysop_terminal) {
  DoorProcess door;
  // The sysop's terminal is duplicated so that the close below suits both cases and leaves the
  // test's own descriptor open.
  const int stdio_fd = sysop_terminal >= 0 ? dup(sysop_terminal) : open("/dev/null", O_RDWR);
  if (stdio_fd < 0) return door;
  int err_write = -1;
  door.stderr_fd = StderrPipe(&err_write);
  door.pid = Spawn(dir, stdio_fd, stdio_fd, err_write, extra_env, inherit_fd, as_fd);
  close(err_write);
  close(stdio_fd);
  return door;
}

// The build puts the launcher beside the door.
std::string BesideTheDoor(const std::string& name) {
  const std::string door = Binary();
  return door.substr(0, door.rfind('/') + 1) + name;  // npos + 1: the name alone
}

std::string LauncherBinary() {
  if (const char* path = getenv("OYEZ_LAUNCH_BINARY")) return path;
  return BesideTheDoor("oyez-launch");
}

DoorProcess StartLauncher(const std::string& dir, const std::vector<std::string>& args, int inherit_fd,
                          int as_fd, const std::vector<std::string>& extra_env, const std::string& program) {
  DoorProcess door;
  const int stdio_fd = open("/dev/null", O_RDWR);
  if (stdio_fd < 0) return door;
  // The program's path comes first, as Spawn executes the first entry and passes the whole list as
  // argv.
  std::vector<std::string> command = {program.empty() ? LauncherBinary() : program};
  command.insert(command.end(), args.begin(), args.end());
  int err_write = -1;
  door.stderr_fd = StderrPipe(&err_write);
  door.pid = Spawn(dir, stdio_fd, stdio_fd, err_write, extra_env, inherit_fd, as_fd, &command);
  close(err_write);
  close(stdio_fd);
  return door;
}

DoorProcess StartLauncherOnSocket(const std::string& dir, const std::vector<std::string>& args,
                                  const std::vector<std::string>& extra_env, const RunAs* as,
                                  const std::string& program) {
  DoorProcess door;
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return door;
  std::vector<std::string> command = {program.empty() ? LauncherBinary() : program};
  command.insert(command.end(), args.begin(), args.end());
  int err_write = -1;
  door.stderr_fd = StderrPipe(&err_write);
  door.pid = Spawn(dir, fds[1], fds[1], err_write, extra_env, -1, -1, &command, as);
  close(fds[1]);
  close(err_write);
  door.caller_fd = fds[0];
  return door;
}

ToolRun RunTool(const std::string& dir, const std::vector<std::string>& argv, const RunAs* as, double seconds) {
  int out[2], err[2];
  ToolRun run;
  if (pipe(out) != 0 || pipe(err) != 0) return run;
  const pid_t pid = fork();
  if (pid == 0) {
    const int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd = 3; fd < 256; ++fd) close(fd);
    if (as && (setgroups(1, &as->gid) != 0 || setgid(as->gid) != 0 || setuid(as->uid) != 0)) _exit(125);
    if (as) umask(as->umask);
    if (chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  const double end = Now() + seconds;
  // Both pipes are watched together: a tool that filled one while only the other was being read
  // would block for good.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open_pipes = 2;
  while (open_pipes > 0 && Now() < end) {
    if (poll(fds, 2, 50) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A hang-up counts as readable, because the read that returns 0 is what closes the pipe and
      // counts it off.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? run.out : run.err).append(buf, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        // poll skips negative descriptors, so a finished pipe no longer wakes the loop.
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  for (pollfd& p : fds)
    if (p.fd >= 0) close(p.fd);
  int status = 0;
  // A pipe still open here means the time ran out, so the tool is killed before the wait and
  // reported as -1.
  if (open_pipes > 0) kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  run.status = open_pipes > 0 ? -1 : status;
  return run;
}

int AcceptWithin(int listener, double seconds) {
  pollfd p{listener, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(seconds * 1000)) <= 0) return -1;
  return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

// /proc/net/tcp lists 127.0.0.1:port as 0100007F:PPPP, state 0A when it
// listens; looking there takes no connection away from the door.
bool WaitForListener(int port, double seconds) {
  char local[32];
  // Four upper-case hex digits, as the table prints them: port 8080 becomes 0100007F:1F90.
  std::snprintf(local, sizeof local, "0100007F:%04X", port);
  const double end = Now() + seconds;
  while (Now() < end) {
    // Opened afresh each turn to get the current table. Its heading line matches no address and
    // needs no special case.
    std::ifstream table("/proc/net/tcp");
    std::string line;
    while (std::getline(table, line)) {
      std::istringstream fields(line);
      std::string slot, address, remote, state;
      fields >> slot >> address >> remote >> state;
      if (address == local && state == "0A") return true;
    }
    usleep(10000);
  }
  return false;
}

// Runs a tmux command on a server of the test's own; its standard output.
std::string Tmux(const std::string& server, const std::string& args) {
  // The command goes through the shell, so args must already be quoted for it. The empty
  // configuration file keeps the user's own tmux settings out.
  const std::string command = "LANG=C.UTF-8 tmux -u -f /dev/null -L " + server + " " + args + " 2>/dev/null";
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}

bool ValidUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's top bits give the length: 0xC3 >> 5 is 6, so two bytes, and 0xE2 >> 4 is 14,
    // so three. A continuation byte in lead position gives 0 and fails, as does a sequence cut off
    // by the end of the string.
    const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n;
  }
  return true;
}
