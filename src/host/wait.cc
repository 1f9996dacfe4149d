#include "host/wait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "console/keyboard.h"
#include "console/terminal_view.h"
#include "host/host.h"
#include "line/link.h"
#include "os/clock.h"
#include "os/signals.h"

namespace {

struct WaitSet {
  pollfd fds[4];
  int count = 0;
  int keyboard = -1, line = -1, line_output = -1, signal = -1;  // indexes into fds

  // events 0: only a hang-up or an error is reported.
  int Add(int fd, short events = POLLIN) {
    if (fd < 0) return -1;
    fds[count] = {fd, events, 0};
    return count++;
  }
  bool Ready(int index) const { return index >= 0 && fds[index].revents != 0; }
};

WaitSet Watch(const Link::WaitWatch& line, const Keyboard& keyboard) {
  WaitSet set;
  set.keyboard = set.Add(keyboard.Fd());
  set.line = set.Add(line.input_fd);
  set.line_output = set.Add(set.line >= 0 ? line.output_fd : -1, 0);
  set.signal = set.Add(HostSignalFd());
  return set;
}

void TakeWhatCame(Link& line, Keyboard& keyboard, bool line_ready, const WaitSet& set) {
  if (set.Ready(set.keyboard)) keyboard.Pump();
  const bool readable = line_ready || set.Ready(set.line);
  if (readable || set.Ready(set.line_output)) line.TakeWaitEvents(readable, set.Ready(set.line_output));
  if (set.Ready(set.signal)) HostDrainSignalFd();
}

// The wait ends early for a half-typed escape sequence that must be given up.
int Bound(const Keyboard& keyboard, int timeout_ms) {
  int bound = std::max(timeout_ms, 0);
  const int pending = keyboard.PendingTimeoutMs();
  if (pending >= 0) bound = std::min(bound, pending);
  return bound;
}

}  // namespace

// Nothing to wait for once the run is ending or the caller is gone.
void HostWaitForInput(Link& line, Keyboard& keyboard, int timeout_ms) {
  line.SendPending();
  ViewRefresh();
  if (HostTerminateRequested()) return;
  if (HostHangupSignalled()) line.DropCarrier();
  const Link::WaitWatch watch = line.Watch();
  if (watch.gone) return;
  WaitSet set = Watch(watch, keyboard);
  const int ready = ClockPoll(set.fds, set.count, watch.ready ? 0 : Bound(keyboard, timeout_ms));
  if (ready > 0 || watch.ready) TakeWhatCame(line, keyboard, watch.ready, set);
  if (keyboard.PendingTimeoutMs() >= 0) keyboard.Pump();
}

void HostPause(Link& line, int ms) {
  line.SendPending();
  ViewRefresh();
  if (ms <= 0 || HostTerminateRequested()) return;
  line.InputMayHaveCome();
  // A signal wakes the sleep; only a request to terminate ends it early.
  const std::int64_t deadline = ClockMonotonicMs() + ms;
  while (!HostTerminateRequested()) {
    const std::int64_t left = deadline - ClockMonotonicMs();
    if (left <= 0) break;
    pollfd signal{HostSignalFd(), POLLIN, 0};
    if (ClockPoll(&signal, signal.fd >= 0 ? 1 : 0, static_cast<int>(left)) > 0) HostDrainSignalFd();
  }
}
