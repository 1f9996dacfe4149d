#include "platform/wait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/clock.h"
#include "platform/host.h"
#include "platform/host_signals.h"
#include "platform/keyboard.h"
#include "platform/line.h"
#include "platform/terminal_view.h"

namespace {

// Nothing to wait for: the run is ending, or the caller is gone.
bool WaitIsPointless() {
  if (HostTerminateRequested()) return true;
  if (HostHangupSignalled()) LineDropCarrier();
  return LineAttached() && !LineCarrier();
}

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

// The line's descriptor is left out once its carrier is gone: at end of
// file it would be readable for ever.
WaitSet Watch() {
  WaitSet set;
  set.keyboard = set.Add(KeyboardFd());
  set.line = set.Add(LineCarrier() ? LineReadFd() : -1);
  set.line_output = set.Add(set.line >= 0 ? LineOutputWatchFd() : -1, 0);
  set.signal = set.Add(HostSignalFd());
  return set;
}

void TakeWhatCame(const WaitSet& set) {
  if (set.Ready(set.keyboard)) KeyboardPump();
  if (set.Ready(set.line) || set.Ready(set.line_output))
    LineTakeWaitEvents(set.Ready(set.line), set.Ready(set.line_output));
  if (set.Ready(set.signal)) HostDrainSignalFd();
}

// The wait ends early for a half-typed escape sequence that must be given up.
int Bound(int timeout_ms) {
  int bound = std::max(timeout_ms, 0);
  const int pending = KeyboardPendingTimeoutMs();
  if (pending >= 0) bound = std::min(bound, pending);
  return bound;
}

}  // namespace

void HostWaitForInput(int timeout_ms) {
  LineSendPending();
  ViewRefresh();
  if (WaitIsPointless()) return;
  const int bound = Bound(timeout_ms);
  WaitSet set = Watch();
  if (ClockPoll(set.fds, set.count, bound) > 0) TakeWhatCame(set);
  if (KeyboardPendingTimeoutMs() >= 0) KeyboardPump();
}

void HostPause(int ms) {
  LineSendPending();
  ViewRefresh();
  if (ms <= 0 || HostTerminateRequested()) return;
  LineInputMayHaveCome();
  // A signal wakes the sleep; only a request to terminate ends it early.
  const std::int64_t deadline = ClockMonotonicMs() + ms;
  while (!HostTerminateRequested()) {
    const std::int64_t left = deadline - ClockMonotonicMs();
    if (left <= 0) break;
    pollfd signal{HostSignalFd(), POLLIN, 0};
    if (ClockPoll(&signal, signal.fd >= 0 ? 1 : 0, static_cast<int>(left)) > 0) HostDrainSignalFd();
  }
}

void HostWaitForInput(Link&, int timeout_ms) { HostWaitForInput(timeout_ms); }
void HostPause(Link&, int ms) { HostPause(ms); }
