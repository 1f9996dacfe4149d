// Figures of the door as a caller and the machine see them:
//   - write calls and bytes per built-in menu screen (in-process, counted by
//     the line itself);
//   - CPU seconds per minute and wake-ups per second while the real door
//     waits at the menu;
//   - median key-to-echo latency over a socket (a key at the menu prompt to
//     the first byte of the menu drawn again).
// Usage: oyez_bench PATH-TO-OYEZ [idle-seconds]
#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control/program_flow.h"
#include "door/display/colour_codes.h"
#include "door/link/door_info.h"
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
  MenuScreenWrites(kModeAnsi);
  MenuScreenWrites(kModePlain);

  DoorProcess door = StartDoorOnSocket(MakeDoorDirectory());
  if (!ReadUntil(door, "\x1b[6n")) return 1;
  Send(door, "\x1b[1;1R");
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
