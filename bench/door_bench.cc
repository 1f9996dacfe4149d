// The door's figures, each beside its floor measured in the same run: the
// real door binary as a caller meets it, against the least a program can
// do in its place (a C echo loop built with the benchmark, cat).
//   - what a BBS pays per node: PSS and private memory of one door at the
//     menu and of 64 at once, and the peak resident memory of a whole call;
//   - CPU and wake-ups while the door waits at the menu, from the
//     scheduler's own nanosecond count;
//   - write calls per menu screen and system calls per echoed key (strace
//     attached to the running door);
//   - key-to-echo in the composer's line entry on a socket pair, over TCP
//     (telnet underneath) and on a pseudo-terminal, median and p90, the
//     door and the echo loops on one processor and the benchmark on
//     another; beside the plain loop, one that polls before it reads;
//   - a 1 MB and a 50 MB display file from the key to the prompt after it,
//     with CR LF line ends and with LF CR ones, on a socket pair and over
//     telnet TCP, every byte checked, against cat;
//   - ANSI detection: from the answer to the door's next byte, and how long
//     a silent terminal is waited for;
//   - a save beside 10,000 kept history sets against one beside 50.
// Usage: oyez_bench PATH-TO-OYEZ PATH-TO-ECHO-FLOOR [--json] [--idle SECONDS]
//                   [--only memory|idle|keys|display|detect|save]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/door_process.h"
#include "store/message_history.h"
#include "store/message_store.h"

namespace {

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// --- Figures -------------------------------------------------------------------

struct Figure {
  std::string name;
  std::string unit;
  double value = -1;   // < 0: not measured
  double floor = -1;   // < 0: no floor to compare with
  double goal = -1;    // < 0: no goal
  bool goal_is_ratio = false;  // the goal bounds value / floor, not value
  std::string note;

  double Ratio() const { return value >= 0 && floor > 0 ? value / floor : -1; }
  int Met() const {  // 1 met, 0 missed, -1 no goal or not measured
    if (goal < 0 || value < 0) return -1;
    const double measured = goal_is_ratio ? Ratio() : value;
    return measured < 0 ? -1 : measured <= goal ? 1 : 0;
  }
};

std::vector<Figure> g_figures;

void Add(Figure f) { g_figures.push_back(std::move(f)); }

std::string Number(double v) {
  if (v < 0) return "-";
  char buf[32];
  if (v >= 100) std::snprintf(buf, sizeof buf, "%.0f", v);
  else if (v >= 10) std::snprintf(buf, sizeof buf, "%.1f", v);
  else if (v >= 0.1) std::snprintf(buf, sizeof buf, "%.2f", v);
  else std::snprintf(buf, sizeof buf, "%.4f", v);
  return buf;
}

void PrintTable() {
  int width = 54;
  for (const Figure& f : g_figures) width = std::max(width, static_cast<int>(f.name.size() + f.unit.size() + 3));
  std::printf("%-*s %10s %10s %7s  %-12s %s\n", width, "figure", "door", "floor", "ratio", "goal", "");
  for (const Figure& f : g_figures) {
    std::string goal = f.goal < 0 ? "" : (f.goal_is_ratio ? "<= " + Number(f.goal) + "x" : "<= " + Number(f.goal));
    const int met = f.Met();
    const std::string ratio = f.Ratio() < 0 ? "-" : Number(f.Ratio()) + "x";
    std::printf("%-*s %10s %10s %7s  %-12s %s%s%s\n", width, (f.name + " (" + f.unit + ")").c_str(), Number(f.value).c_str(),
                Number(f.floor).c_str(), ratio.c_str(), goal.c_str(), met == 1 ? "ok" : met == 0 ? "MISSED" : "",
                f.note.empty() ? "" : "  ", f.note.c_str());
  }
}

std::string JsonNumber(double v) {
  if (v < 0) return "null";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

std::string JsonText(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

void PrintJson() {
  std::printf("{\"figures\": [\n");
  for (std::size_t i = 0; i < g_figures.size(); ++i) {
    const Figure& f = g_figures[i];
    const int met = f.Met();
    std::printf("  {\"name\": %s, \"unit\": %s, \"door\": %s, \"floor\": %s, \"ratio\": %s, \"goal\": %s, "
                "\"goal_is_ratio\": %s, \"met\": %s, \"note\": %s}%s\n",
                JsonText(f.name).c_str(), JsonText(f.unit).c_str(), JsonNumber(f.value).c_str(),
                JsonNumber(f.floor).c_str(), JsonNumber(f.Ratio()).c_str(), JsonNumber(f.goal).c_str(),
                f.goal_is_ratio ? "true" : "false", met < 0 ? "null" : met ? "true" : "false",
                JsonText(f.note).c_str(), i + 1 < g_figures.size() ? "," : "");
  }
  std::printf("]}\n");
}

// Progress goes to standard error, so that --json stays clean.
void Say(const char* what) { std::fprintf(stderr, "oyez_bench: %s\n", what); }

// --- Processes -------------------------------------------------------------------

std::string g_floor_binary;

// Fields of /proc/PID/status in kB (VmHWM, VmRSS); -1 when absent.
long StatusKb(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

// Nanoseconds on a processor and times run, from the scheduler.
struct SchedSample {
  double ns = 0;
  double runs = 0;
};

SchedSample Sched(pid_t pid) {
  SchedSample s;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/schedstat");
  double delay = 0;
  stat >> s.ns >> delay >> s.runs;
  return s;
}

void Stop(DoorProcess& p) {
  if (p.pid > 0) {
    kill(p.pid, SIGKILL);
    waitpid(p.pid, nullptr, 0);
  }
  if (p.caller_fd >= 0) close(p.caller_fd);
  if (p.stderr_fd >= 0) close(p.stderr_fd);
  p = DoorProcess{};
}

// The echo floor with the caller on a socket pair (standard streams), over
// TCP (it connects to the bench), or on a pseudo-terminal.
enum Form { kSocketPair, kTcp, kPty };
const char* const kFormNames[] = {"socket pair", "TCP", "pty"};

// With waits, the floor polls before it reads (echo_floor --wait).
DoorProcess StartFloor(Form form, int* pty_slave, bool waits = false) {
  DoorProcess p;
  int fds[2] = {-1, -1}, listener = -1, port = 0, master = -1, slave = -1;
  char name[128] = "";
  if (form == kSocketPair) socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
  if (form == kTcp) listener = ListenOnLoopback(&port);
  if (form == kPty) openpty(&master, &slave, name, nullptr, nullptr);
  p.pid = fork();
  if (p.pid == 0) {
    if (form == kSocketPair) {
      dup2(fds[1], 0);
      dup2(fds[1], 1);
    }
    for (int fd = 3; fd < 256; ++fd) close(fd);
    std::vector<std::string> args = {g_floor_binary};
    if (waits) args.push_back("--wait");
    if (form == kTcp) args.insert(args.end(), {"tcp", std::to_string(port)});
    if (form == kPty) args.insert(args.end(), {"dev", name});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(g_floor_binary.c_str(), argv.data());
    _exit(127);
  }
  if (form == kSocketPair) {
    close(fds[1]);
    p.caller_fd = fds[0];
  }
  if (form == kTcp) {
    p.caller_fd = AcceptWithin(listener);
    close(listener);
  }
  if (form == kPty) {
    p.caller_fd = master;
    *pty_slave = slave;
  }
  return p;
}

// The real door with the caller on the given form: stdio on a socket pair,
// tcp: connect-back with telnet turned on, or the pty's slave as its device.
DoorProcess StartDoor(const std::string& dir, Form form, int* pty_slave) {
  DoorProcess door;
  if (form == kSocketPair) return StartDoorOnSocket(dir);
  if (form == kTcp) {
    int port = 0;
    const int listener = ListenOnLoopback(&port);
    // A connect-back line carries bare bytes unless telnet is asked for:
    // the figures are those of a caller's telnet over TCP.
    door = StartDoorWithLine(dir, {"OYEZ_LINE=tcp:127.0.0.1:" + std::to_string(port), "OYEZ_TELNET=1"});
    door.caller_fd = AcceptWithin(listener);
    close(listener);
    return door;
  }
  char name[128];
  int master = -1;
  openpty(&master, pty_slave, name, nullptr, nullptr);
  door = StartDoorWithLine(dir, {std::string("OYEZ_LINE=") + name});
  door.caller_fd = master;
  return door;
}

bool ToTheMenu(DoorProcess& door) {
  if (!ReadUntil(door, "\x1b[6n")) return false;
  Send(door, "\x1b[1;1R");
  if (!ReadUntil(door, "cOnTinUe")) return false;
  Send(door, " ");
  return ReadUntil(door, "Your Command") && ReadUntil(door, "]: ");
}

bool Step(DoorProcess& door, const std::string& seen, const std::string& answer) {
  if (!ReadUntil(door, seen)) return false;
  door.received.clear();
  Send(door, answer);
  return true;
}

// From the menu to the first line of a new message; the door drops what
// was typed before it asks for the line, so the caller waits a moment.
bool ToLineEntry(DoorProcess& door) {
  door.received.clear();
  Send(door, "w");
  if (!Step(door, "Choose a Color, ", "12\r") || !Step(door, "Border Type [", "1")) return false;
  if (!ReadUntil(door, "\x1b[7;1H")) return false;
  usleep(300 * 1000);
  door.received.clear();
  return true;
}

// --- strace: system calls of a running process ------------------------------------

// strace attached to pid until Detach; its log lists every call made.
class Tracer {
 public:
  Tracer(pid_t pid, const std::string& only) : path_("/tmp/oyez-bench-strace-" + std::to_string(getpid())) {
    pid_ = fork();
    if (pid_ == 0) {
      const int null_fd = open("/dev/null", O_WRONLY);
      dup2(null_fd, 1);
      dup2(null_fd, 2);
      std::vector<std::string> args = {"strace", "-qq", "-o", path_, "-p", std::to_string(pid)};
      if (!only.empty()) args.insert(args.end(), {"-e", "trace=" + only});
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp("strace", argv.data());
      _exit(127);
    }
    // Attached once the process names its tracer.
    for (int i = 0; i < 300; ++i) {
      if (Traced(pid)) {
        attached_ = true;
        break;
      }
      usleep(10 * 1000);
    }
    usleep(100 * 1000);
  }
  ~Tracer() { std::remove(path_.c_str()); }

  bool Attached() const { return attached_; }

  // One call: its name, and what it returned (-1 for an error or a call
  // left unfinished).
  struct Call {
    std::string name;
    long result;
  };

  // Detaches; the calls made while attached, in order.
  std::vector<Call> Detach() {
    usleep(100 * 1000);
    kill(pid_, SIGINT);
    waitpid(pid_, nullptr, 0);
    std::vector<Call> calls;
    std::ifstream log(path_);
    std::string line;
    while (std::getline(log, line)) {
      // Only calls begun while attached (not the one it found in progress),
      // and not a wait that ran out: that is the once-a-second tick the
      // idle figures count, not the keys.
      if (line.empty() || line.rfind("<...", 0) == 0 || line.rfind("+++", 0) == 0 || line.rfind("---", 0) == 0 ||
          line.rfind("restart_syscall", 0) == 0 || (line.find("= 0 (Timeout)") != std::string::npos &&
                                                     line.find(", 0) = 0 (Timeout)") == std::string::npos))
        continue;
      const std::size_t equals = line.rfind(" = ");  // padded with blanks after a short call
      const long result = equals == std::string::npos ? -1 : std::strtol(line.c_str() + equals + 3, nullptr, 10);
      calls.push_back({line.substr(0, line.find('(')), result});
    }
    return calls;
  }

 private:
  static bool Traced(pid_t pid) { return StatusKb(pid, "TracerPid") > 0; }
  std::string path_;
  pid_t pid_ = -1;
  bool attached_ = false;
};

bool StraceAvailable() { return system("strace -V >/dev/null 2>&1") == 0; }

bool IsWrite(const Tracer::Call& call) {
  const std::string& n = call.name;
  return n == "write" || n == "writev" || n == "sendto" || n == "sendmsg" || n == "send";
}

// A read that brought bytes: where a key's turn begins.
bool BroughtBytes(const Tracer::Call& call) {
  const std::string& n = call.name;
  return (n == "read" || n == "recvfrom" || n == "recvmsg" || n == "recv") && call.result > 0;
}

// --- Key to echo ------------------------------------------------------------------

struct Echoes {
  double median_ms = -1;
  double p90_ms = -1;
  std::size_t keys = 0;
};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// A letter, timed from its send to its echo, then a backspace that takes
// it away again (not timed), so a line of any length never fills; the
// milliseconds, or -1 when no echo came.
double TimeKey(DoorProcess& p, bool door) {
  p.received.clear();
  const double sent = Now();
  Send(p, "k");
  if (!ReadUntil(p, "k", 5)) return -1;
  const double ms = (Now() - sent) * 1000;
  p.received.clear();
  Send(p, "\b");
  return ReadUntil(p, door ? "\b \b" : "\b", 5) ? ms : -1;
}

Echoes Summary(const std::vector<double>& ms) { return {Percentile(ms, 0.5), Percentile(ms, 0.9), ms.size()}; }

std::vector<double> KeyTimes(DoorProcess& p, int keys, bool door) {
  std::vector<double> ms;
  for (int i = 0; i < keys; ++i) {
    const double one = TimeKey(p, door);
    if (one < 0) break;
    ms.push_back(one);
  }
  return ms;
}

Echoes TimeKeys(DoorProcess& p, int keys, bool door) { return Summary(KeyTimes(p, keys, door)); }

// System calls per key over `keys` keys (letters and backspaces alike):
// the calls from the read that brought the first key to the read that
// brought the last, over the keys between. Counted from key to key, the
// edges of the tracer's window (a wait it found in progress, one it left
// unfinished) do not count as a key's.
double CallsPerKey(DoorProcess& p, int keys, bool door) {
  Tracer tracer(p.pid, "");
  if (!tracer.Attached()) return -1;
  TimeKeys(p, keys / 2, door);
  const std::vector<Tracer::Call> calls = tracer.Detach();
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < calls.size(); ++i)
    if (BroughtBytes(calls[i])) starts.push_back(i);
  if (starts.size() < 2) return -1;
  return static_cast<double>(starts.back() - starts.front()) / static_cast<double>(starts.size() - 1);
}

constexpr int kTimedKeys = 250;
constexpr int kTracedKeys = 60;
constexpr int kBlocks = 10;  // back to back: runs of kTimedKeys / kBlocks keys, the processes taking turns

// Where the timings run: the benchmark on one processor, the door and the
// loops (or cat) it is measured against all on another. Left to the
// scheduler, each lands on whichever processor it picks, and on a virtual
// machine the cost of waking a processor differs from one to the next by
// more than the door's whole work for a key; on one shared processor all
// meet the same.
struct Processors {
  int caller = -1, echo = -1;  // -1: not pinned (a single processor)
};

Processors PickProcessors() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  Processors p;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return p;
  for (int cpu = CPU_SETSIZE - 1; cpu >= 0 && p.caller < 0; --cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    if (p.echo < 0) p.echo = cpu;
    else p.caller = cpu;
  }
  if (p.caller < 0) p.echo = -1;
  return p;
}

void PinTo(pid_t pid, int cpu) {
  if (cpu < 0) return;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  sched_setaffinity(pid, sizeof one, &one);
}

// The benchmark's own processors, put back when a part is done.
class PinnedCaller {
 public:
  explicit PinnedCaller(int cpu) : pinned_(cpu >= 0 && sched_getaffinity(0, sizeof saved_, &saved_) == 0) {
    if (pinned_) PinTo(0, cpu);
  }
  ~PinnedCaller() {
    if (pinned_) sched_setaffinity(0, sizeof saved_, &saved_);
  }

 private:
  cpu_set_t saved_{};
  bool pinned_;
};

void Append(std::vector<double>& to, const std::vector<double>& more) { to.insert(to.end(), more.begin(), more.end()); }

double g_floor_socket_median = -1;

// One process whose echo is timed, and its keys' milliseconds.
struct Echoer {
  DoorProcess& process;
  bool door;
  std::vector<double> in_turn, back_to_back;
};

// In turn: one key to each in turn, so that each key finds its process
// waiting (as a caller's keys do). Back to back: runs of keys, each key
// finding its process just done with the last one; the runs take turns,
// so that all meet the same moments of the machine. The turns start one
// process further on each round: on their shared processor each process
// finds the kernel as the one before it left it (the paths of its wait
// warm or cold), so none always follows the same one.
void TimeEchoers(std::vector<Echoer>& echoers) {
  const std::size_t count = echoers.size();
  for (Echoer& e : echoers) TimeKeys(e.process, 20, e.door);  // warm
  for (int i = 0; i < kTimedKeys; ++i) {
    for (std::size_t turn = 0; turn < count; ++turn) {
      Echoer& e = echoers[(i + turn) % count];
      const double ms = TimeKey(e.process, e.door);
      if (ms >= 0) e.in_turn.push_back(ms);
    }
  }
  for (int block = 0; block < kBlocks; ++block) {
    for (std::size_t turn = 0; turn < count; ++turn) {
      Echoer& e = echoers[(block + turn) % count];
      TimeKey(e.process, e.door);  // the first key of a run finds its process long idle
      Append(e.back_to_back, KeyTimes(e.process, kTimedKeys / kBlocks, e.door));
    }
  }
}

void KeyToEcho(bool strace) {
  const Processors cpus = PickProcessors();
  const PinnedCaller pinned(cpus.caller);
  for (Form form : {kSocketPair, kTcp, kPty}) {
    Say((std::string("key to echo: ") + kFormNames[form]).c_str());
    int door_slave = -1, floor_slave = -1, waiting_slave = -1;
    const std::string dir = MakeDoorDirectory();
    DoorProcess door = StartDoor(dir, form, &door_slave);
    DoorProcess floor = StartFloor(form, &floor_slave);
    DoorProcess waiting = StartFloor(form, &waiting_slave, true);
    for (const DoorProcess* p : {&door, &floor, &waiting}) PinTo(p->pid, cpus.echo);
    std::vector<Echoer> echoers = {{door, true, {}, {}}, {floor, false, {}, {}}, {waiting, false, {}, {}}};
    double door_calls = -1, floor_calls = -1;
    if (door.caller_fd >= 0 && floor.caller_fd >= 0 && waiting.caller_fd >= 0 && ToTheMenu(door) &&
        ToLineEntry(door)) {
      TimeEchoers(echoers);
      if (strace) door_calls = CallsPerKey(door, kTracedKeys, true);
      if (strace) floor_calls = CallsPerKey(floor, kTracedKeys, false);
    }
    const Echoes d = Summary(echoers[0].in_turn), f = Summary(echoers[1].in_turn), w = Summary(echoers[2].in_turn);
    const Echoes d_run = Summary(echoers[0].back_to_back), f_run = Summary(echoers[1].back_to_back),
                 w_run = Summary(echoers[2].back_to_back);
    if (form == kSocketPair) g_floor_socket_median = f.median_ms;
    const std::string on = std::string(" on ") + kFormNames[form];
    Add({"key to echo median, in turn" + on, "ms", d.median_ms, f.median_ms, 1.3, true,
         std::to_string(d.keys) + " keys, composer line entry" + (form == kTcp ? ", telnet" : "")});
    Add({"key to echo p90, in turn" + on, "ms", d.p90_ms, f.p90_ms, -1, false, ""});
    Add({"key to echo median, in turn" + on + ", loop polling first", "ms", d.median_ms, w.median_ms, -1, false,
         "the loop's wait: a poll of two descriptors, a timeout"});
    Add({"key to echo median, back to back" + on, "ms", d_run.median_ms, f_run.median_ms, 1.3, true,
         std::to_string(d_run.keys) + " keys"});
    Add({"key to echo p90, back to back" + on, "ms", d_run.p90_ms, f_run.p90_ms, -1, false, ""});
    Add({"key to echo median, back to back" + on + ", loop polling first", "ms", d_run.median_ms, w_run.median_ms,
         -1, false, ""});
    Add({"system calls per key" + on, "calls", door_calls, floor_calls, 3, false,
         strace ? "strace attached" : "strace not found"});
    for (DoorProcess* p : {&door, &floor, &waiting}) Stop(*p);
    for (int slave : {door_slave, floor_slave, waiting_slave})
      if (slave >= 0) close(slave);
    std::filesystem::remove_all(dir);
  }
}

// --- Idle, writes per screen ---------------------------------------------------------

void IdleAndScreens(double idle_seconds, bool strace) {
  Say("idle at the menu, writes per screen");
  const std::string dir = MakeDoorDirectory();
  DoorProcess door = StartDoorOnSocket(dir);
  int none = -1;
  DoorProcess floor = StartFloor(kSocketPair, &none);
  if (door.caller_fd < 0 || !ToTheMenu(door)) {
    Add({"idle CPU at the menu", "ms/s", -1, -1, 0.2, false, "the door did not reach the menu"});
    Stop(door);
    Stop(floor);
    return;
  }
  usleep(500 * 1000);
  const SchedSample d0 = Sched(door.pid), f0 = Sched(floor.pid);
  const double start = Now();
  usleep(static_cast<useconds_t>(idle_seconds * 1e6));
  const SchedSample d1 = Sched(door.pid), f1 = Sched(floor.pid);
  const double span = Now() - start;
  const std::string over = "over " + Number(span) + " s, /proc/PID/schedstat";
  Add({"idle CPU at the menu", "ms/s", (d1.ns - d0.ns) / 1e6 / span, (f1.ns - f0.ns) / 1e6 / span, 0.2, false, over});
  Add({"idle wake-ups at the menu", "1/s", (d1.runs - d0.runs) / span, (f1.runs - f0.runs) / span, 1, false, ""});

  double per_screen = -1;
  if (strace) {
    constexpr int kScreens = 10;
    Tracer tracer(door.pid, "write,writev,sendto,sendmsg");
    int drawn = 0;
    for (; tracer.Attached() && drawn < kScreens; ++drawn) {
      door.received.clear();
      Send(door, "x");  // not a command: the menu is drawn again
      if (!ReadUntil(door, "Your Command", 5) || !ReadUntil(door, "]: ", 5)) break;
    }
    const std::vector<Tracer::Call> calls = tracer.Detach();
    if (drawn > 0)
      per_screen = static_cast<double>(std::count_if(calls.begin(), calls.end(), IsWrite)) / drawn;
  }
  Add({"write calls per menu screen", "calls", per_screen, 1, 1, false,
       strace ? "socket pair, strace attached" : "strace not found"});
  Stop(door);
  Stop(floor);
  std::filesystem::remove_all(dir);
}

// --- Peak memory -------------------------------------------------------------------

// A whole remote call: the menu, a message written and saved, read back,
// quit. The peak is read just before the last key lets the door end.
void PeakMemory() {
  Say("peak memory over a whole call");
  const std::string dir = MakeDoorDirectory();
  DoorProcess door = StartDoorOnSocket(dir);
  long peak = -1;
  if (door.caller_fd >= 0 && ToTheMenu(door) && ToLineEntry(door)) {
    Send(door, "Hello from the benchmark\r");
    bool ok = ReadUntil(door, "\x1b[8;1H");
    usleep(300 * 1000);
    door.received.clear();
    Send(door, "\r");
    const std::pair<const char*, const char*> steps[] = {
        {"Save This Message? (", "y"}, {"Sign With Your BBS Alias? (", "y"}, {"Wish to Center Your Message? (", "n"},
        {"Personalize Emotions? (", "y"}, {"Enter Emotion #1", "Quietly\r"}, {"Enter Emotion #2", "Murmurs\r"},
        {"[Press Any Key]: ", "x"}, {"Your Command", "r"}, {"[Press Any Key]: ", "x"}, {"Your Command", "q"}};
    for (const auto& [seen, answer] : steps) ok = ok && Step(door, seen, answer);
    if (ok && ReadUntil(door, "Quit: ")) peak = StatusKb(door.pid, "VmHWM");
    Send(door, "x");
    WaitForExit(door, 10);
  }
  int none = -1;
  DoorProcess floor = StartFloor(kSocketPair, &none);
  TimeKeys(floor, 10, false);
  const long floor_peak = StatusKb(floor.pid, "VmHWM");
  Add({"peak resident memory, whole remote call", "kB", static_cast<double>(peak), static_cast<double>(floor_peak),
       -1, false, "VmHWM, shared pages counted whole"});
  Stop(door);
  Stop(floor);
  std::filesystem::remove_all(dir);
}

// --- Memory per node ----------------------------------------------------------------

// A field of /proc/PID/smaps_rollup in kB: what the process pays of the
// pages it shares with others (Pss) and has to itself (Private_Dirty).
long RollupKb(pid_t pid, const std::string& field) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  while (std::getline(rollup, line))
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

struct NodeMemory {
  double pss = -1, private_dirty = -1;  // per process, kB
};

NodeMemory Sum(const std::vector<pid_t>& pids) {
  NodeMemory m{0, 0};
  for (pid_t pid : pids) {
    const long pss = RollupKb(pid, "Pss"), dirty = RollupKb(pid, "Private_Dirty");
    if (pss < 0 || dirty < 0) return {};
    m.pss += static_cast<double>(pss) / static_cast<double>(pids.size());
    m.private_dirty += static_cast<double>(dirty) / static_cast<double>(pids.size());
  }
  return m;
}

// What a BBS pays per node: one door waiting at the menu, then 64 at once,
// each against the echo loop measured the same way.
void MemoryPerNode() {
  constexpr int kNodes = 64;
  Say("memory per node: one door at the menu, then 64");
  std::vector<DoorProcess> doors(kNodes), floors(kNodes);
  std::vector<std::string> dirs(kNodes);
  std::vector<char> ready(kNodes, 0);
  auto start = [&](int i) {
    dirs[i] = MakeDoorDirectory();
    doors[i] = StartDoorOnSocket(dirs[i]);
    ready[i] = doors[i].caller_fd >= 0 && ToTheMenu(doors[i]);
  };
  start(0);
  usleep(300 * 1000);
  const NodeMemory one = ready[0] ? Sum({doors[0].pid}) : NodeMemory{};
  std::vector<std::thread> starting;
  for (int i = 1; i < kNodes; ++i) starting.emplace_back(start, i);
  for (std::thread& t : starting) t.join();
  int none = -1;
  for (int i = 0; i < kNodes; ++i) floors[i] = StartFloor(kSocketPair, &none);
  usleep(500 * 1000);
  std::vector<pid_t> door_pids, floor_pids;
  bool all = true;
  for (int i = 0; i < kNodes; ++i) {
    all = all && ready[i];
    door_pids.push_back(doors[i].pid);
    floor_pids.push_back(floors[i].pid);
  }
  const NodeMemory many = all ? Sum(door_pids) : NodeMemory{};
  const NodeMemory floor_many = Sum(floor_pids);
  const NodeMemory floor_one = Sum({floors[0].pid});
  for (int i = 0; i < kNodes; ++i) {
    Stop(doors[i]);
    Stop(floors[i]);
    std::filesystem::remove_all(dirs[i]);
  }
  Add({"PSS of one door at the menu", "kB", one.pss, floor_one.pss, -1, false, "smaps_rollup; floor: one echo loop"});
  Add({"PSS per door, 64 doors at the menu", "kB", many.pss, floor_many.pss, 170, false, "smaps_rollup"});
  Add({"Private_Dirty per door, 64 doors at the menu", "kB", many.private_dirty, floor_many.private_dirty, 150, false,
       "smaps_rollup"});
}

// --- Display files ---------------------------------------------------------------------

// ANSI art as sysops draw it: colour changes, CP437 blocks and shades (one
// run in 32 of 255, which telnet doubles), lines of up to 80 columns ending
// in CR LF, cursor moves.
std::string AnsiArt(std::size_t size) {
  std::string art;
  art.reserve(size + 256);
  unsigned seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
  const char glyphs[] = {'\xDB', '\xB0', '\xB1', '\xB2', '\xDC', '\xDF', ' ', 'o'};
  while (art.size() < size) {
    int columns = 0;
    while (columns < 79) {
      if (next() % 6 == 0) art += "\x1b[" + std::to_string(next() % 2) + ";" + std::to_string(30 + next() % 8) + "m";
      if (next() % 40 == 0) art += "\x1b[" + std::to_string(1 + next() % 5) + "C";
      const int run = std::min(1 + static_cast<int>(next() % 12), 79 - columns);
      art.append(static_cast<std::size_t>(run), next() % 32 == 0 ? '\xFF' : glyphs[next() % 8]);
      columns += run;
    }
    art += "\r\n";
  }
  art.resize(size - 2);
  return art + "\r\n";
}

// What a telnet caller who agreed to nothing receives for bytes.
std::string TelnetForm(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 32);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out += bytes[i];
    if (bytes[i] == '\xff') out += '\xff';
    if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) out += '\0';
  }
  return out;
}

// Reads fd until `expected` has arrived whole, after anything, and `tail`
// follows it (or, with no tail, until end of file): when its first and its
// last byte arrived, when the tail did, and whether every byte matched.
struct Arrival {
  double first = 0, last = 0, tail = 0;
  bool intact = false;
};

// The reader's memory is made and touched before anything is timed: its
// page faults are the benchmark's, not the door's or cat's.
struct Reader {
  std::vector<char> buf = std::vector<char>(1 << 20);
  std::string got;
  explicit Reader(std::size_t expected) {
    got.resize(expected + 65536);
    got.clear();
  }
};

Arrival Receive(Reader& reader, int fd, const std::string& expected, const std::string& tail, double limit_seconds) {
  Arrival a;
  std::string& got = reader.got;
  std::vector<char>& buf = reader.buf;
  got.clear();
  std::size_t start = std::string::npos;
  const double end = Now() + limit_seconds;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (Now() > end) break;
    if (poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = read(fd, buf.data(), buf.size());
    if (n <= 0) break;
    const double now = Now();
    got.append(buf.data(), static_cast<std::size_t>(n));
    if (start == std::string::npos) {
      start = got.find(expected.substr(0, 256));
      if (start != std::string::npos) a.first = now;
    }
    if (start != std::string::npos && a.last == 0 && got.size() >= start + expected.size()) a.last = now;
    if (!tail.empty() && a.last > 0 && got.compare(got.size() - std::min(tail.size(), got.size()), tail.size(), tail) == 0) {
      a.tail = now;
      break;
    }
  }
  a.intact = a.last > 0 && got.compare(start, expected.size(), expected) == 0;
  return a;
}

// cat of the file into a socket of the same kind, from its first byte to
// its last, on the door's processor (-1: anywhere). cat is spawned without
// copying the benchmark's memory (a fork would make the reader's touched
// pages fault again) and inherits the processor it is to run on; the
// reader is waiting before cat writes, so its first byte is its first.
Arrival ByCat(const std::string& path, const std::string& content, Form form, int cpu, int caller_cpu) {
  Reader reader(content.size());
  int fds[2] = {-1, -1};
  if (form == kSocketPair) {
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
  } else {
    int port = 0;
    const int listener = ListenOnLoopback(&port);
    fds[1] = ConnectLoopback(port);
    fds[0] = AcceptWithin(listener);
    close(listener);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  PinTo(0, cpu);
  pid_t pid = -1;
  char* argv[] = {const_cast<char*>("cat"), const_cast<char*>(path.c_str()), nullptr};
  const bool spawned = posix_spawnp(&pid, "cat", &actions, nullptr, argv, environ) == 0;
  PinTo(0, caller_cpu);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  const Arrival a = spawned ? Receive(reader, fds[0], content, "", 60) : Arrival{};
  if (spawned) waitpid(pid, nullptr, 0);
  close(fds[0]);
  return a;
}

double Median(std::vector<double> v) { return Percentile(std::move(v), 0.5); }

// The art with every CR LF turned round: the door sends each LF CR as
// CR LF, so the caller receives the art as it was.
std::string WithLfCr(std::string art) {
  for (std::size_t at = 0; (at = art.find("\r\n", at)) != std::string::npos; at += 2) art.replace(at, 2, "\n\r");
  return art;
}

// Pinned as the key timings are: the door and cat on one processor, the
// benchmark reading on another. The door is timed from the key to the
// prompt after the file (the caller can answer only then), cat from its
// first byte to its last.
void DisplayFile(std::size_t size, int rounds) {
  const Processors cpus = PickProcessors();
  const PinnedCaller pinned(cpus.caller);
  const std::string label = size >= (1u << 20) * 10 ? "50 MB" : "1 MB";
  const std::string art = AnsiArt(size);
  for (bool lf_cr : {false, true}) {
    const std::string file = lf_cr ? WithLfCr(art) : art;
    for (Form form : {kSocketPair, kTcp}) {
      const std::string name = "display file " + label + (lf_cr ? " with LF CR" : "") + " on " + kFormNames[form] +
                               (form == kTcp ? " (telnet)" : "");
      Say(name.c_str());
      const std::string dir = MakeDoorDirectory();
      const std::string path = dir + "/OYEZMENU.ANS";
      std::ofstream(path, std::ios::binary) << file;
      const std::string expected = form == kTcp ? TelnetForm(art) : art;
      int none = -1;
      DoorProcess door = StartDoor(dir, form, &none);
      PinTo(door.pid, cpus.echo);
      std::vector<double> door_ms, door_run_ms, cat_ms;
      bool intact = true;
      // The door's rounds and cat's take turns, so that whatever the machine
      // is doing meanwhile (its other guests) weighs on both alike.
      const bool door_up = door.caller_fd >= 0 && ToTheMenu(door);
      Reader reader(door_up ? expected.size() : 0);
      for (int i = 0; i < rounds; ++i) {
        if (door_up) {
          const double key = Now();
          Send(door, "x");  // the menu again, and its file with it
          const Arrival a = Receive(reader, door.caller_fd, expected, "]: ", 120);
          intact = intact && a.intact && a.tail > 0;
          if (a.tail > 0) door_ms.push_back((a.tail - key) * 1000);
          if (a.last > 0) door_run_ms.push_back((a.last - a.first) * 1000);
        }
        const Arrival c = ByCat(path, file, form, cpus.echo, cpus.caller);
        intact = intact && c.intact;
        if (c.last > 0) cat_ms.push_back((c.last - c.first) * 1000);
      }
      const bool measured = !door_ms.empty() && !cat_ms.empty();
      const double mb = static_cast<double>(size) / 1e6;
      const double door_rate = measured ? mb / (Median(door_ms) / 1000) : -1;
      const double cat_rate = measured ? mb / (Median(cat_ms) / 1000) : -1;
      // At most twice cat's time, over telnet and on a socket pair.
      Figure f{name + ", key to prompt", "ms", measured ? Median(door_ms) : -1, measured ? Median(cat_ms) : -1, 2, true,
               (measured ? "door " + Number(door_rate) + " MB/s, cat " + Number(cat_rate) + " MB/s; " : "") +
                   (intact ? "every byte checked" : "BYTES DIFFER")};
      if (!intact) f.value = -1;
      Add(f);
      // The file's bytes from the door's first to its last, as cat's are
      // timed: what the key's own part (the wake-up, the command, the first
      // read) and the prompt add above is the difference.
      Add({name + ", first byte to last", "ms", measured && intact ? Median(door_run_ms) : -1,
           measured ? Median(cat_ms) : -1, -1, false, ""});
      Stop(door);
      std::filesystem::remove_all(dir);
    }
  }
}

// --- ANSI detection --------------------------------------------------------------------

// answer_after_ms < 0: the terminal stays silent. The time from the answer
// (or, when silent, from the query) to the next byte the door sends.
double Detection(int answer_after_ms) {
  const std::string dir = MakeDoorDirectory();
  DoorProcess door = StartDoorOnSocket(dir);
  double ms = -1;
  if (door.caller_fd >= 0 && ReadUntil(door, "\x1b[6n")) {
    const double queried = Now();
    door.received.clear();
    if (answer_after_ms >= 0) {
      usleep(static_cast<useconds_t>(answer_after_ms) * 1000);
      Send(door, "\x1b[12;40R");
    }
    const double from = answer_after_ms >= 0 ? Now() : queried;
    // Anything but the query's own trailing backspaces.
    pollfd p{door.caller_fd, POLLIN, 0};
    const double end = Now() + 30;
    while (Now() < end && ms < 0) {
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(door.caller_fd, buf, sizeof buf);
      if (n <= 0) break;
      for (ssize_t i = 0; i < n && ms < 0; ++i)
        if (buf[i] != '\b') ms = (Now() - from) * 1000;
    }
  }
  Stop(door);
  std::filesystem::remove_all(dir);
  return ms;
}

void Detect() {
  Say("ANSI detection");
  for (int delay : {0, 500}) {
    std::vector<double> ms;
    for (int i = 0; i < 3; ++i)
      if (const double d = Detection(delay); d >= 0) ms.push_back(d);
    Add({"detection, answer " + std::to_string(delay) + " ms late: to next byte", "ms", Median(ms),
         g_floor_socket_median, 5, false, "floor: echo loop median"});
  }
  Add({"detection, silent terminal: given up after", "ms", Detection(-1), -1, -1, false, "from the query"});
}

// --- A save beside a long history --------------------------------------------------

// A door directory whose history holds sets of small files, the door's
// current message among them, as the working directory.
void MakeHistory(const std::string& dir, int sets) {
  std::filesystem::create_directories(dir + "/history");
  for (const char* ext : {".DAT", ".ANS", ".ASC"}) std::ofstream(dir + "/OYEZ" + ext) << "current" << ext;
  char stem[64];
  for (int n = 1; n <= sets; ++n) {
    std::snprintf(stem, sizeof stem, "%s/history/%06d-20261224T071502", dir.c_str(), n);
    for (const char* ext : {".ANS", ".ASC", ".DAT"}) std::ofstream(std::string(stem) + ext) << "set " << n << ext;
  }
}

// One save as the door makes it: the lock, the current message kept in the
// history, the new files in place, the history pruned to its limit.
double SaveMs(int limit) {
  const MessageSet set{"OYEZ.LCK", "OYEZ.CMT", "OYEZ.DAT", {"OYEZ.ANS", "OYEZ.ASC"}};
  const double start = Now();
  MessageStoreHold hold(set);
  if (hold.TryWrite() != LockTry::kHeld) return -1;
  long kept = 0;
  std::string reason;
  if (!HistoryKeep(hold, "history", kept, reason, limit)) return -1;
  MessageStoreReplace(hold, "record\r\n", {"ansi", "plain"});
  hold.Release();
  return (Now() - start) * 1000;
}

// The save's time with 10,000 sets kept against its time with the default
// 50: a save must not cost more as the history grows.
void SaveTime() {
  std::fprintf(stderr, "save beside 50 and 10,000 kept sets...\n");
  const std::filesystem::path before = std::filesystem::current_path();
  double medians[2] = {-1, -1};
  const int sizes[2] = {50, 10000};
  for (int i = 0; i < 2; ++i) {
    const std::string dir = MakeDoorDirectory();
    MakeHistory(dir, sizes[i]);
    std::filesystem::current_path(dir);
    std::vector<double> ms;
    for (int round = 0; round < 25; ++round) ms.push_back(SaveMs(sizes[i]));
    std::filesystem::current_path(before);
    std::filesystem::remove_all(dir);
    if (std::find(ms.begin(), ms.end(), -1.0) == ms.end()) medians[i] = Median(ms);
  }
  Add({"save with 10,000 kept sets, against 50", "ms", medians[1], medians[0], 2, true,
       "median of 25 saves: keep, replace, prune, each forced to disk"});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PATH-TO-OYEZ PATH-TO-ECHO-FLOOR [--json] [--idle SECONDS] [--only PART]\n", argv[0]);
    return 2;
  }
  char binary[4096], floor_binary[4096];
  if (!realpath(argv[1], binary) || !realpath(argv[2], floor_binary)) {
    std::perror("realpath");
    return 2;
  }
  setenv("OYEZ_BINARY", binary, 1);
  g_floor_binary = floor_binary;
  bool json = false;
  double idle_seconds = 10;
  std::string only;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--json") json = true;
    else if (arg == "--idle" && i + 1 < argc) idle_seconds = std::max(1.0, std::atof(argv[++i]));
    else if (arg == "--only" && i + 1 < argc) only = argv[++i];
    else {
      std::fprintf(stderr, "%s: unknown argument %s\n", argv[0], arg.c_str());
      return 2;
    }
  }
  signal(SIGPIPE, SIG_IGN);
  const bool strace = StraceAvailable();
  auto wanted = [&only](const char* part) { return only.empty() || only == part; };
  if (wanted("memory")) PeakMemory(), MemoryPerNode();
  if (wanted("idle")) IdleAndScreens(idle_seconds, strace);
  if (wanted("keys")) KeyToEcho(strace);
  if (wanted("display")) DisplayFile(1u << 20, 15), DisplayFile(50u << 20, 9);
  if (wanted("detect")) Detect();
  if (wanted("save")) SaveTime();
  if (json) PrintJson();
  else PrintTable();
  return 0;
}
