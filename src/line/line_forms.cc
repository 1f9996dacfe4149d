/*
 * Turns the text of a line setting into open descriptors and settles how bytes are coded on them.
 * LineParse only reads the text; LineOpen then picks one opener by the parsed form, which fills an
 * OpenedLine or leaves a reason, and AttachOpened hands the result to a Line. The tcp flag found
 * while opening is what LineChooseCoding needs, so the coding is chosen after the line is open.
 * Waiting for a connection or a caller goes through WaitOn, which also ends when the run is told
 * to stop.
 */
#include "line/line_forms.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "os/plain_text.h"
#include "os/signals.h"

namespace {

constexpr const char* kFormsHint =
    "unknown kind of line (stdio, fd:N, tcp:HOST:PORT, listen:PORT or a path under /dev/)";

// --- Parsing -------------------------------------------------------------------

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A decimal number of at most max_digits digits, nothing else.
bool ParseNumber(const std::string& text, std::size_t max_digits, long& number) {
  // The digit limit is what keeps the sum from overflowing. Signs and blanks fail too, and a
  // failed parse may leave a partial value: "12x" leaves 12 in number.
  if (text.empty() || text.size() > max_digits) return false;
  number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  return true;
}

bool ParsePort(const std::string& text, int& port) {
  long n = 0;
  // Five digits still allow numbers past the range, so 65536 is refused here, while "00080" passes
  // as 80. port is written only on success.
  if (!ParseNumber(text, 5, n) || n < 1 || n > 65535) return false;
  port = static_cast<int>(n);
  return true;
}

// HOST:PORT, split at the last colon, so that an IPv6 address needs its
// brackets only for the reader's sake.
bool ParseHostPort(const std::string& text, LineSetting& setting) {
  // "[::1]:23" and "::1:23" both split before 23 and give the host "::1".
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || !ParsePort(text.substr(colon + 1), setting.port)) return false;
  std::string host = text.substr(0, colon);
  // getaddrinfo takes an IPv6 address without brackets. "[]:23" ends up with an empty host, which
  // the last line refuses.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  setting.host = host;
  return !host.empty();
}

// --- Waiting -------------------------------------------------------------------

std::int64_t NowMs() {
  // The monotonic clock keeps a change of the system's time from stretching or cutting a deadline.
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool Stopped() { return HostTerminateRequested() || HostHangupSignalled(); }

enum class Waited { kReady, kTimedOut, kStopped };

// Waits for events on fd until deadline (-1: no deadline) or a signal that
// ends the call.
Waited WaitOn(int fd, short events, std::int64_t deadline) {
  // Each turn asks again for a stop and for the time left, so an interrupted poll or a signal that
  // does not end the run costs one turn and never restarts the limit.
  for (;;) {
    if (Stopped()) return Waited::kStopped;
    int left = -1;
    if (deadline >= 0) {
      // With a deadline of 10000 and a clock at 9400, poll gets 600 ms; at 10000 or later the wait
      // ends without polling.
      left = static_cast<int>(std::max<std::int64_t>(deadline - NowMs(), 0));
      if (left == 0) return Waited::kTimedOut;
    }
    pollfd fds[2] = {{fd, events, 0}, {HostSignalFd(), POLLIN, 0}};
    // The signal descriptor wakes poll for a signal that comes after the check above, which
    // matters most when left is -1. A negative one is left out of the set.
    const int ready = poll(fds, fds[1].fd >= 0 ? 2 : 1, left);
    // Drained so that it does not stay readable and make the loop spin; the next turn's check
    // decides whether the signal ends the wait.
    if (ready > 0 && fds[1].revents) HostDrainSignalFd();
    // Errors and hang-ups count as ready as well, so the caller must find out what happened from
    // the descriptor itself.
    if (ready > 0 && fds[0].revents) return Waited::kReady;
  }
}

// --- Descriptors -------------------------------------------------------------------

LineKind KindOf(int fd) {
  struct stat st {};
  // kNone stands for a descriptor that is not open; pipes and regular files fall through to
  // kStream.
  if (fstat(fd, &st) != 0) return LineKind::kNone;
  if (S_ISSOCK(st.st_mode)) return LineKind::kSocket;
  if (S_ISCHR(st.st_mode)) return LineKind::kDevice;
  return LineKind::kStream;
}

bool IsTcp(int fd) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  int type = 0;
  socklen_t type_size = sizeof type;
  // Fails on anything that is not a socket, so pipes and terminals give false. A local socket pair
  // gets through both calls and is turned down by its address family.
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return false;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &type_size) != 0 || type != SOCK_STREAM) return false;
  return address.ss_family == AF_INET || address.ss_family == AF_INET6;
}

std::string Reason(const std::string& what) { return what + ": " + std::strerror(errno); }

bool OpenStdio(OpenedLine& line, std::string& reason) {
  const LineKind in = KindOf(0), out = KindOf(1);
  if (in == LineKind::kNone || out == LineKind::kNone) {
    reason = "standard input or output is not open";
    return false;
  }
  // A mixed pair, such as a terminal in and a pipe out, is treated as a plain stream. The
  // descriptors are not owned, and the line counts as TCP only when both sides are.
  line = {0, 1, in == out ? in : LineKind::kStream, false, IsTcp(0) && IsTcp(1)};
  return true;
}

// Descriptors 0 to 2 stay open after the call; one the BBS handed over
// beyond them is the door's to close.
bool OpenDescriptor(int fd, OpenedLine& line, std::string& reason) {
  if (fcntl(fd, F_GETFD) < 0) {
    reason = "descriptor " + std::to_string(fd) + " is not open";
    return false;
  }
  line = {fd, fd, KindOf(fd), fd > 2, IsTcp(fd)};
  return true;
}

bool Blocking(int fd) {
  // Clears the one flag and keeps the others; on failure errno tells ConnectTo why.
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// One attempt on one address; the socket, or -1 with errno set.
int ConnectTo(const addrinfo& a, std::int64_t deadline) {
  // Non-blocking from the start, so that connect returns at once and WaitOn can hold the attempt
  // to the deadline.
  const int fd = socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
  if (fd < 0) return -1;
  int error = 0;
  if (connect(fd, a.ai_addr, a.ai_addrlen) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      // A writable socket only means the attempt is over; SO_ERROR tells how, with 0 for success.
      // A timeout and a stop are given errno values of their own, which OpenConnection looks for.
      const Waited w = WaitOn(fd, POLLOUT, deadline);
      socklen_t size = sizeof error;
      if (w == Waited::kTimedOut) error = ETIMEDOUT;
      else if (w == Waited::kStopped) error = EINTR;
      else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
    }
  }
  if (error == 0 && !Blocking(fd)) error = errno;
  if (error == 0) return fd;
  // close may change errno, so the saved error is put back after it.
  close(fd);
  errno = error;
  return -1;
}

std::string ConnectFailure(const std::string& where, int error) {
  const std::string what = "cannot connect to " + where + ": ";
  if (error == ETIMEDOUT)
    return what + "no answer within " + std::to_string(kLineConnectTimeoutMs / 1000) + " seconds";
  // EINTR is how ConnectTo reports a stop, so it gets its own words instead of strerror's.
  if (error == EINTR) return what + "the door was told to end";
  return what + std::strerror(error);
}

bool OpenConnection(const LineSetting& setting, OpenedLine& line, std::string& reason) {
  const std::string port = std::to_string(setting.port);
  const std::string where = setting.host + ":" + port;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type, getaddrinfo would list an address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int gai = getaddrinfo(setting.host.c_str(), port.c_str(), &hints, &found);
  if (gai != 0) {
    // getaddrinfo returns codes of its own, which strerror would misread.
    reason = "cannot find " + setting.host + ": " + gai_strerror(gai);
    return false;
  }
  const std::unique_ptr<addrinfo, void (*)(addrinfo*)> addresses(found, freeaddrinfo);
  // Every address the name has gets its turn, within the one time limit.
  const std::int64_t deadline = NowMs() + kLineConnectTimeoutMs;
  // Stands only if the list is empty; each failed attempt replaces it.
  int error = ECONNREFUSED;
  for (const addrinfo* a = found; a; a = a->ai_next) {
    const int fd = ConnectTo(*a, deadline);
    if (fd >= 0) {
      line = {fd, fd, LineKind::kSocket, true, true};
      return true;
    }
    error = errno;
    // The deadline is shared, so after a timeout no time is left for another address, and a stop
    // ends them all. Other errors move on: if the first address refuses after 5 ms, the next has
    // about 9995 ms.
    if (error == ETIMEDOUT || error == EINTR) break;
  }
  reason = ConnectFailure(where, error);
  return false;
}

int Listener(int port, std::string& reason) {
  const std::string where = "127.0.0.1:" + std::to_string(port);
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    reason = Reason("cannot listen on " + where);
    return -1;
  }
  const int on = 1;
  // Lets bind succeed while an earlier call's connection on this port is still in TIME_WAIT. The
  // result is not checked, since bind reports a port that cannot be had.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 1) != 0) {
    // The reason is built before close, which could change errno.
    reason = Reason("cannot listen on " + where);
    close(fd);
    return -1;
  }
  return fd;
}

// The one caller is taken, and the port is free again at once.
bool OpenListening(int port, OpenedLine& line, std::string& reason) {
  const int listener = Listener(port, reason);
  if (listener < 0) return false;
  std::fprintf(stderr, "oyez: waiting for a caller on 127.0.0.1:%d\n", port);
  std::fflush(stderr);
  int fd = -1;
  while (fd < 0) {
    // Without a deadline the wait ends only with a caller or a stop, so anything but kReady is a
    // stop.
    if (WaitOn(listener, POLLIN, -1) != Waited::kReady) {
      reason = "no caller came before the door was told to end";
      break;
    }
    fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    // These errors mean that this caller is gone or the call was interrupted, not that the
    // listener is broken, so the wait starts again.
    if (fd < 0 && errno != EINTR && errno != EAGAIN && errno != ECONNABORTED) {
      reason = Reason("cannot take the call on 127.0.0.1:" + std::to_string(port));
      break;
    }
  }
  close(listener);
  if (fd < 0) return false;
  line = {fd, fd, LineKind::kSocket, true, true};
  return true;
}

bool OpenDevice(const std::string& path, OpenedLine& line, std::string& reason) {
  // O_NONBLOCK keeps open from waiting for carrier on a serial device. Unlike a connected socket,
  // the descriptor is handed on with the flag still set.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    reason = Reason("cannot open " + path);
    return false;
  }
  // The /dev/ prefix says nothing about what was opened, so the open descriptor itself is checked;
  // a block device, for one, is refused.
  if (KindOf(fd) != LineKind::kDevice) {
    close(fd);
    reason = path + " is not a character device";
    return false;
  }
  line = {fd, fd, LineKind::kDevice, true, false};
  return true;
}

// --- Coding ----------------------------------------------------------------------

bool ChooseTelnet(const std::string& setting, bool tcp, std::vector<std::string>& warnings) {
  if (setting == "0") return false;
  if (setting == "1") return true;
  if (!setting.empty())
    warnings.push_back("OYEZ_TELNET=" + setting + ": not 0 or 1; telnet is spoken on TCP lines only");
  // Both an empty setting and an unknown one follow the line: "yes" warns, then gives telnet on
  // TCP and none on a pipe.
  return tcp;
}

void ChooseCharset(const std::string& setting, LineCoding& coding, std::vector<std::string>& warnings) {
  const std::string name = LowerAsciiText(setting);
  // Both flags false means CP437, which is also where an unknown name ends up.
  coding.utf8 = name == "utf-8" || name == "utf8";
  coding.utf8_auto = name == "auto";
  if (!coding.utf8 && !coding.utf8_auto && !name.empty() && name != "cp437")
    warnings.push_back("OYEZ_CHARSET=" + setting + ": unknown character set; CP437 is sent");
}

}  // namespace

bool LineParse(const std::string& value, LineSetting& setting, std::string& reason) {
  // Starts from the defaults, so nothing from an earlier parse survives in fields this form does
  // not use.
  setting = LineSetting{};
  long fd = 0;
  bool ok = true;
  if (value.empty() || value == "stdio") {
    setting.form = LineForm::kStdio;
  } else if (StartsWith(value, "fd:")) {
    setting.form = LineForm::kDescriptor;
    // Nine digits at most, 999999999, still fit the int that the number is cast to. Whether the
    // descriptor is open is found out by OpenDescriptor.
    ok = ParseNumber(value.substr(3), 9, fd);
    setting.fd = static_cast<int>(fd);
    if (!ok) reason = "not a descriptor number (fd:N)";
  } else if (StartsWith(value, "tcp:")) {
    setting.form = LineForm::kConnect;
    ok = ParseHostPort(value.substr(4), setting);
    if (!ok) reason = "not a host and port (tcp:HOST:PORT, a port from 1 to 65535)";
  } else if (StartsWith(value, "listen:")) {
    setting.form = LineForm::kListen;
    ok = ParsePort(value.substr(7), setting.port);
    if (!ok) reason = "not a port from 1 to 65535 (listen:PORT)";
  } else if (StartsWith(value, "/dev/") && value.size() > 5) {
    setting.form = LineForm::kDevice;
    setting.path = value;
  } else {
    ok = false;
    reason = kFormsHint;
  }
  return ok;
}

bool LineOpen(const LineSetting& setting, OpenedLine& line, std::string& reason) {
  switch (setting.form) {
    case LineForm::kStdio: return OpenStdio(line, reason);
    case LineForm::kDescriptor: return OpenDescriptor(setting.fd, line, reason);
    case LineForm::kConnect: return OpenConnection(setting, line, reason);
    case LineForm::kListen: return OpenListening(setting.port, line, reason);
    case LineForm::kDevice: return OpenDevice(setting.path, line, reason);
  }
  // Reached only by a form value outside the enumeration, as each case returns.
  reason = kFormsHint;
  return false;
}

LineCoding LineChooseCoding(const std::string& telnet, const std::string& charset, bool tcp,
                            std::vector<std::string>& warnings) {
  LineCoding coding;
  coding.telnet = ChooseTelnet(telnet, tcp, warnings);
  // Telnet must be settled first, because an empty charset depends on it: with both settings
  // empty, a TCP line gets telnet and "auto", a pipe gets neither and sends CP437.
  ChooseCharset(charset.empty() ? LineDefaultCharset(coding.telnet) : charset, coding, warnings);
  return coding;
}

std::string LineDefaultCharset(bool telnet) { return telnet ? "auto" : "cp437"; }

void AttachOpened(Line& line, const OpenedLine& opened, LineCoding coding) {
  // When owned is true, closing the descriptors passes to line, and opened must not be used to
  // close them again.
  line.Attach(opened.in_fd, opened.out_fd, opened.kind, opened.owned, coding);
}
