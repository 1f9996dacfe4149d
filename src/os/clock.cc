#include "os/clock.h"

#include <poll.h>

#include <cerrno>
#include <ctime>
#include <memory>

namespace {

struct SystemClock : ClockSource {
  LocalTime Local() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    LocalTime local{};
    At(ts.tv_sec, local);  // a moment beyond the zone's years leaves zeros, as localtime_r does
    local.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
    return local;
  }
  std::int64_t EpochSeconds() override { return static_cast<std::int64_t>(std::time(nullptr)); }
  // The zone is read at the first conversion and kept, as localtime_r keeps
  // it: a TZ changed later in the run is not seen.
  bool At(std::int64_t seconds, LocalTime& local) {
    const time_t at = static_cast<time_t>(seconds);
    std::tm parts{};
    const bool ok = localtime_r(&at, &parts) != nullptr;
    if (!ok) parts = std::tm{};
    local = {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, 0};
    return ok;
  }
  std::int64_t MonotonicMs() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  }
  void Sleep(int ms) override {
    if (ms <= 0) return;
    timespec left{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
  }
  int Poll(pollfd* fds, int count, int timeout_ms) override {
    return poll(fds, static_cast<nfds_t>(count), timeout_ms);
  }
};

SystemClock g_system;
ClockSource* g_source = &g_system;

}  // namespace

LocalTime ClockLocalTime() { return g_source->Local(); }
bool SystemLocalTimeAt(std::int64_t seconds, LocalTime& local) { return g_system.At(seconds, local); }
std::int64_t ClockEpochSeconds() { return g_source->EpochSeconds(); }
std::int64_t ClockMonotonicMs() { return g_source->MonotonicMs(); }
void ClockSleepMs(int ms) { g_source->Sleep(ms); }
int ClockPoll(pollfd* fds, int count, int timeout_ms) { return g_source->Poll(fds, count, timeout_ms); }

std::int64_t VirtualClockSource::EpochSeconds() {
  const LocalTime local = Local();
  std::tm parts{};
  parts.tm_year = local.year - 1900;
  parts.tm_mon = local.month - 1;
  parts.tm_mday = local.day;
  parts.tm_hour = local.hour;
  parts.tm_min = local.minute;
  parts.tm_sec = local.second;
  return static_cast<std::int64_t>(timegm(&parts));
}

// What came while the clock moved is seen as a real wait would have seen it.
int VirtualClockSource::Poll(pollfd* fds, int count, int timeout_ms) {
  const int ready = poll(fds, static_cast<nfds_t>(count), 0);
  if (ready != 0 || timeout_ms <= 0) return ready;
  Sleep(timeout_ms);
  return poll(fds, static_cast<nfds_t>(count), 0);
}
bool ClockIsTheSystems() { return g_source == &g_system; }
void ClockSetSource(ClockSource* source) { g_source = source ? source : &g_system; }
