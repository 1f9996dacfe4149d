// Figures of the door as a caller and the machine see them:
//   - write calls and bytes per built-in menu screen (in-process, counted by
//     the line itself);
//   - how fast a 1 MB display file reaches a socket caller, against cat;
//   - how soon ANSI detection sees a terminal's answer, and how long it
//     waits for a silent one;
//   - CPU seconds per minute and wake-ups per second while the real door
//     waits at the menu;
//   - per form of the caller's line: write calls per screen, key-to-echo
//     latency, TCP segments per screen, idle CPU;
//   - median key-to-echo latency over a socket (a key at the menu prompt to
//     the first byte of the menu drawn again).
// Usage: oyez_bench PATH-TO-OYEZ [idle-seconds | display]
#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "control/program_flow.h"
#include "door/display/colour_codes.h"
#include "door/display/display_files.h"
#include "door/info/door_info.h"
#include "door/link/ansi_detect.h"
#include "door/link/door_init.h"
#include "door/link/serial_link.h"
#include "e2e/door_process.h"
#include "platform/host.h"
#include "platform/line.h"

namespace {

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

void MenuScreenWrites(std::uint8_t mode) {
  int fds[2];
  socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
  fcntl(fds[1], F_SETFL, O_NONBLOCK);
  HostSetManualAttach(true);
  DoorInit();
  LineAttach(fds[0], fds[0], LineKind::kStream, true);
  StartLink(1, 2400, "John Smith", "John Smith", 3600, mode, 0);
  LineSendPending();
  const unsigned long calls = LineWriteCalls(), bytes = LineBytesWritten();
  BuiltInMenu();
  LineSendPending();
  std::printf("built-in menu, %s: %lu write calls, %lu bytes\n", mode == kModeAnsi ? "ANSI " : "plain",
              LineWriteCalls() - calls, LineBytesWritten() - bytes);
  LineDetach();
  close(fds[1]);
}

struct ProcSample {
  double cpu_seconds;
  long wakeups;
};

ProcSample Sample(pid_t pid) {
  ProcSample s{0, 0};
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string f;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::stol(f);
    if (i == 15) stime = std::stol(f);
  }
  s.cpu_seconds = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  while (std::getline(status, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) s.wakeups += std::stol(line.substr(24));
    if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) s.wakeups += std::stol(line.substr(27));
  }
  return s;
}

void Idle(DoorProcess& door, double seconds) {
  const ProcSample a = Sample(door.pid);
  const double start = Now();
  usleep(static_cast<useconds_t>(seconds * 1e6));
  const ProcSample b = Sample(door.pid);
  const double span = Now() - start;
  std::printf("idle at the menu for %.0f s: %.4f CPU seconds per minute, %.1f wake-ups per second\n", span,
              (b.cpu_seconds - a.cpu_seconds) * 60 / span, static_cast<double>(b.wakeups - a.wakeups) / span);
}

void Latency(DoorProcess& door, int rounds) {
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    door.received.clear();
    const double sent = Now();
    Send(door, "x");
    if (!ReadUntil(door, "\x1b", 5)) break;
    ms.push_back((Now() - sent) * 1000);
    ReadUntil(door, "]: ", 5);
  }
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  std::printf("key to echo over a socket: median %.3f ms, worst %.3f ms (%zu keys)\n", ms[ms.size() / 2],
              ms.back(), ms.size());
}

}  // namespace


// ---------------------------------------------------------------------------
// Display-file speed: a 1 MB ANSI display file shown to a caller on a socket
// (ShowFileAs in-process, the local renderer drawing it as well), against
// `cat` of the same file into the same kind of socket, each drained by the
// same reader. The figure is the ratio of the two transfer rates, each taken
// from the first byte the reader gets to the end of file; the door should
// reach at least half of cat's rate.
namespace display_speed {

constexpr std::size_t kFileBytes = 1u << 20;

// ANSI art as sysops draw it: colour changes, CP437 blocks and shades,
// lines of up to 80 columns, cursor moves now and then.
std::string AnsiArt() {
  std::string art;
  unsigned seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
  while (art.size() < kFileBytes) {
    std::string line;
    int columns = 0;
    while (columns < 79) {
      if (next() % 6 == 0) line += "\x1b[" + std::to_string(next() % 2) + ";" + std::to_string(30 + next() % 8) + "m";
      if (next() % 40 == 0) line += "\x1b[" + std::to_string(1 + next() % 5) + "C";
      const int run = 1 + static_cast<int>(next() % 12);
      const char glyphs[] = {'\xDB', '\xB0', '\xB1', '\xB2', '\xDC', '\xDF', ' ', 'o'};
      line.append(static_cast<std::size_t>(std::min(run, 79 - columns)), glyphs[next() % 8]);
      columns += run;
    }
    art += line + "\r\n";
  }
  art.resize(kFileBytes);
  return art;
}

// Reads the caller's end until end of file; the time from the first byte to
// the last (what the caller waits for, whatever the sender does after), and
// the byte count.
struct Drained {
  double seconds = 0;
  std::size_t bytes = 0;
};

void Drain(int fd, Drained* out) {
  std::vector<char> buf(1 << 16);
  double first = 0, last = 0;
  for (;;) {
    const ssize_t n = read(fd, buf.data(), buf.size());
    if (n <= 0) break;
    last = Now();
    if (out->bytes == 0) first = last;
    out->bytes += static_cast<std::size_t>(n);
  }
  out->seconds = last - first;
}

Drained ByCat(const std::string& path) {
  int fds[2];
  socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
  Drained d;
  std::thread reader(Drain, fds[1], &d);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[0], 1);
    close(fds[0]);
    close(fds[1]);
    execlp("cat", "cat", path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  reader.join();
  close(fds[1]);
  return d;
}

Drained ByDoor(const std::string& path) {
  int fds[2];
  socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
  Drained d;
  std::thread reader(Drain, fds[1], &d);
  HostSetManualAttach(true);
  DoorInit();
  LineAttach(fds[0], fds[0], LineKind::kSocket, false);
  StartLink(1, 2400, "John Smith", "John Smith", 3600, kModeAnsi, 0);
  ShowFileAs(path, kModeAnsi);
  LineSendPending();
  LineDetach();
  shutdown(fds[0], SHUT_WR);
  reader.join();
  close(fds[0]);
  close(fds[1]);
  return d;
}

void Run() {
  char dir[] = "/tmp/oyez-bench-XXXXXX";
  if (mkdtemp(dir) == nullptr) return;
  const std::string path = std::string(dir) + "/BIGMENU.ANS";
  std::ofstream(path, std::ios::binary) << AnsiArt();
  double door_best = 1e9, cat_best = 1e9;
  std::size_t door_bytes = 0, cat_bytes = 0;
  for (int round = 0; round < 15; ++round) {
    const Drained c = ByCat(path), d = ByDoor(path);
    cat_best = std::min(cat_best, c.seconds), cat_bytes = c.bytes;
    door_best = std::min(door_best, d.seconds), door_bytes = d.bytes;
  }
  const double cat_rate = cat_bytes / cat_best / 1e6, door_rate = door_bytes / door_best / 1e6;
  std::printf("1 MB ANSI display file to a socket caller: door %.0f MB/s, cat %.0f MB/s, ratio %.2f (bar 0.50)\n",
              door_rate, cat_rate, door_rate / cat_rate);
  std::remove(path.c_str());
  rmdir(dir);
}

}  // namespace display_speed
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// ANSI detection on the real clock, against a caller's terminal on a socket:
// how soon an answer is seen once it arrives (at once, and 500 ms late as
// across a slow link), and how long a silent terminal is waited for.
namespace detect_speed {

struct Detection {
  bool ansi = false;
  double took = 0;          // seconds DetectAnsi ran
  double after_answer = 0;  // seconds from the answer's arrival to the result
};

// answer_after_ms < 0: the terminal stays silent.
Detection Detect(int answer_after_ms) {
  int fds[2];
  socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
  HostSetManualAttach(true);
  DoorInit();
  LineAttach(fds[0], fds[0], LineKind::kStream, false);
  StartLink(1, 2400, "John Smith", "John Smith", 3600, kModeAnsi, 0);
  double answered = 0;
  std::thread terminal([&] {
    if (answer_after_ms < 0) return;
    usleep(static_cast<useconds_t>(answer_after_ms) * 1000);
    answered = Now();
    (void)!write(fds[1], "\x1b[12;40R", 8);
  });
  Detection d;
  const double start = Now();
  d.ansi = DetectAnsi();
  const double end = Now();
  terminal.join();
  d.took = end - start;
  d.after_answer = answer_after_ms < 0 ? 0 : end - answered;
  LineDetach();
  close(fds[0]);
  close(fds[1]);
  return d;
}

void Answering(int delay_ms, int rounds) {
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    const Detection d = Detect(delay_ms);
    if (!d.ansi) {
      std::printf("ANSI detection, answer %d ms late: NOT detected\n", delay_ms);
      return;
    }
    ms.push_back(d.after_answer * 1000);
  }
  std::sort(ms.begin(), ms.end());
  std::printf("ANSI detection, answer %d ms late: seen %.3f ms after it arrived (median), worst %.3f ms\n",
              delay_ms, ms[ms.size() / 2], ms.back());
}

void Run() {
  Answering(0, 5);
  Answering(500, 5);
  const Detection silent = Detect(-1);
  std::printf("ANSI detection, silent terminal: given up after %.2f s%s\n", silent.took,
              silent.ansi ? " (wrongly detected)" : "");
}

}  // namespace detect_speed
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// Every form of the caller's line: stdio (a socket pair), fd:N (a local
// socket), tcp: (the door connects back to the bench), listen: (the bench
// dials in; both TCP forms speak telnet) and a serial device (a pty).
//   - write calls and bytes per built-in ANSI menu screen, and on TCP the
//     data segments that carry it: in-process, the line opened by the same
//     code as in the door;
//   - median key-to-echo latency, data segments per menu screen drawn again
//     (TCP) and CPU while idle at the menu: the real door.
#include <poll.h>
#include <pty.h>
#include <signal.h>

#include <atomic>

#include "platform/line_forms.h"

long TcpDataSegmentsIn(int fd);  // bench/tcp_segments.cc

namespace line_forms_bench {

enum Form { kStdio, kFd, kTcp, kListen, kDevice };
const char* const kNames[] = {"stdio (socket pair)", "fd:N (local socket)", "tcp: (connect-back)",
                              "listen: (telnet)", "/dev/pts (device)"};

constexpr int kLatencyKeys = 50;

struct Usage {
  double cpu_seconds = 0;
  long wakeups = 0;
};

Usage UsageOf(pid_t pid) {
  Usage u;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string f;
  long ticks = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i)
    if (i == 14 || i == 15) ticks += std::stol(f);
  u.cpu_seconds = static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  while (std::getline(status, line))
    if (line.find("ctxt_switches:") != std::string::npos) u.wakeups += std::stol(line.substr(line.find(':') + 1));
  return u;
}

// The caller's end, read on a thread of its own so that the door never
// waits for it.
class Drain {
 public:
  explicit Drain(int fd) : fd_(fd), thread_([this] { Run(); }) {}
  ~Drain() {
    stop_ = true;
    thread_.join();
  }
  unsigned long Bytes() const { return bytes_; }
  bool WaitFor(unsigned long total) const {
    for (int i = 0; i < 2000 && bytes_ < total; ++i) usleep(1000);
    return bytes_ >= total;
  }

 private:
  void Run() {
    char buf[65536];
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      bytes_ += static_cast<unsigned long>(n);
    }
  }
  int fd_;
  std::atomic<bool> stop_{false};
  std::atomic<unsigned long> bytes_{0};
  std::thread thread_;
};

// --- In-process: one menu screen through each opened line ----------------------

struct Opened {
  OpenedLine line;
  int caller = -1;
  int extra = -1;  // what else the form holds open (the pty's slave side)
};

bool Open(Form form, Opened& out) {
  std::string value;
  int listener = -1, port = 0, fds[2];
  std::thread dial;
  switch (form) {
    case kStdio: return false;  // the bench's own standard streams: as fd:N
    case kFd:
      socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
      value = "fd:" + std::to_string(fds[0]), out.caller = fds[1];
      break;
    case kTcp:
      listener = ListenOnLoopback(&port);
      value = "tcp:127.0.0.1:" + std::to_string(port);
      break;
    case kListen:
      port = FreeLoopbackPort();
      value = "listen:" + std::to_string(port);
      dial = std::thread([&] { out.caller = WaitForListener(port) ? ConnectLoopback(port) : -1; });
      break;
    case kDevice: {
      char name[128];
      openpty(&out.caller, &out.extra, name, nullptr, nullptr);
      value = name;
      break;
    }
  }
  LineSetting setting;
  std::string reason;
  const bool ok = LineParse(value, setting, reason) && LineOpen(setting, out.line, reason);
  if (dial.joinable()) dial.join();
  if (listener >= 0) {
    out.caller = AcceptWithin(listener);
    close(listener);
  }
  if (!ok) std::printf("%s: %s\n", value.c_str(), reason.c_str());
  return ok && out.caller >= 0;
}

void ScreenWrites(Form form) {
  Opened o;
  if (!Open(form, o)) return;
  HostSetManualAttach(true);
  DoorInit();
  std::vector<std::string> warnings;
  const unsigned long base = LineBytesWritten();
  LineAttachOpened(o.line, LineChooseCoding("", "", o.line.tcp, warnings));
  {
    Drain drain(o.caller);
    StartLink(1, 2400, "John Smith", "John Smith", 3600, kModeAnsi, 0);
    LineSendPending();
    drain.WaitFor(LineBytesWritten() - base);
    const long segments = o.line.tcp ? TcpDataSegmentsIn(o.caller) : 0;
    const unsigned long calls = LineWriteCalls(), bytes = LineBytesWritten();
    BuiltInMenu();
    LineSendPending();
    drain.WaitFor(LineBytesWritten() - base);
    std::printf("line %-20s menu screen: %lu write calls, %lu bytes", kNames[form], LineWriteCalls() - calls,
                LineBytesWritten() - bytes);
    if (o.line.tcp) std::printf(", %ld TCP data segments", TcpDataSegmentsIn(o.caller) - segments);
    std::printf("\n");
    LineDetach();
  }
  close(o.caller);
  if (o.extra >= 0) close(o.extra);
}

// --- The real door on each form ------------------------------------------------------

struct Call {
  DoorProcess door;
  int extra = -1;  // the pty's slave side
  bool tcp = false;
};

Call Start(Form form) {
  const std::string dir = MakeDoorDirectory();
  Call c;
  int fds[2], port = 0;
  switch (form) {
    case kStdio: c.door = StartDoorOnSocket(dir); break;
    case kFd:
      socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
      c.door = StartDoorWithLine(dir, {"OYEZ_LINE=fd:5"}, fds[1], 5);
      close(fds[1]);
      c.door.caller_fd = fds[0];
      break;
    case kTcp: {
      const int listener = ListenOnLoopback(&port);
      c.door = StartDoorWithLine(dir, {"OYEZ_LINE=tcp:127.0.0.1:" + std::to_string(port)});
      c.door.caller_fd = AcceptWithin(listener);
      close(listener);
      c.tcp = true;
      break;
    }
    case kListen:
      port = FreeLoopbackPort();
      c.door = StartDoorWithLine(dir, {"OYEZ_LINE=listen:" + std::to_string(port)});
      if (WaitForListener(port)) c.door.caller_fd = ConnectLoopback(port);
      c.tcp = true;
      break;
    case kDevice: {
      char name[128];
      int master = -1;
      openpty(&master, &c.extra, name, nullptr, nullptr);
      c.door = StartDoorWithLine(dir, {std::string("OYEZ_LINE=") + name});
      c.door.caller_fd = master;
      break;
    }
  }
  return c;
}

bool ToTheMenu(DoorProcess& door) {
  if (!ReadUntil(door, "\x1b[6n")) return false;
  Send(door, "\x1b[1;1R");
  if (!ReadUntil(door, "cOnTinUe")) return false;
  Send(door, " ");
  return ReadUntil(door, "Your Command") && ReadUntil(door, "]: ");
}

void Measure(Form form, double idle_seconds) {
  Call c = Start(form);
  if (c.door.caller_fd < 0 || !ToTheMenu(c.door)) {
    std::printf("line %-20s the door did not reach the menu\n", kNames[form]);
    if (c.door.pid > 0) kill(c.door.pid, SIGKILL);
    WaitForExit(c.door, 1);
    return;
  }
  usleep(300000);
  const Usage before = UsageOf(c.door.pid);
  const double start = Now();
  usleep(static_cast<useconds_t>(idle_seconds * 1e6));
  const Usage after = UsageOf(c.door.pid);
  const double span = Now() - start;
  std::vector<double> ms;
  const long segments = c.tcp ? TcpDataSegmentsIn(c.door.caller_fd) : 0;
  for (int i = 0; i < kLatencyKeys; ++i) {
    c.door.received.clear();
    const double sent = Now();
    Send(c.door, "x");
    if (!ReadUntil(c.door, "\x1b", 5)) break;
    ms.push_back((Now() - sent) * 1000);
    ReadUntil(c.door, "]: ", 5);
  }
  std::sort(ms.begin(), ms.end());
  std::printf("line %-20s key to echo median %.3f ms (%zu keys)", kNames[form], ms.empty() ? 0 : ms[ms.size() / 2],
              ms.size());
  if (c.tcp && !ms.empty())
    std::printf(", %.1f TCP data segments per screen",
                static_cast<double>(TcpDataSegmentsIn(c.door.caller_fd) - segments) / static_cast<double>(ms.size()));
  std::printf(", idle %.4f CPU seconds per minute and %.1f wake-ups per second\n",
              (after.cpu_seconds - before.cpu_seconds) * 60 / span,
              static_cast<double>(after.wakeups - before.wakeups) / span);
  Send(c.door, "q");
  ReadUntil(c.door, "Quit: ");
  Send(c.door, "x");
  WaitForExit(c.door);
  close(c.door.caller_fd);
  if (c.extra >= 0) close(c.extra);
}

// idle_seconds: how long each form's door is watched while it waits.
void Run(double idle_seconds) {
  for (Form form : {kFd, kTcp, kListen, kDevice}) ScreenWrites(form);
  for (Form form : {kStdio, kFd, kTcp, kListen, kDevice}) Measure(form, idle_seconds);
}

}  // namespace line_forms_bench
// ---------------------------------------------------------------------------

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PATH-TO-OYEZ [idle-seconds]\n", argv[0]);
    return 2;
  }
  char binary[4096];
  if (!realpath(argv[1], binary)) {
    std::perror(argv[1]);
    return 2;
  }
  setenv("OYEZ_BINARY", binary, 1);
  const double idle_seconds = argc > 2 ? std::atof(argv[2]) : 20;
  if (argc > 2 && std::string(argv[2]) == "display") {
    display_speed::Run();
    return 0;
  }
  MenuScreenWrites(kModeAnsi);
  MenuScreenWrites(kModePlain);
  display_speed::Run();
  detect_speed::Run();

  line_forms_bench::Run(std::max(2.0, idle_seconds / 4));

  DoorProcess door = StartDoorOnSocket(MakeDoorDirectory());
  if (!ReadUntil(door, "\x1b[6n")) return 1;
  Send(door, "\x1b[1;1R");
  if (!ReadUntil(door, "cOnTinUe")) return 1;
  Send(door, " ");
  if (!ReadUntil(door, "Your Command")) return 1;
  if (!ReadUntil(door, "]: ")) return 1;
  usleep(300000);
  Idle(door, idle_seconds);
  Latency(door, 200);
  Send(door, "Q");
  ReadUntil(door, "Quit: ");
  Send(door, "x");
  WaitForExit(door);
  return 0;
}
