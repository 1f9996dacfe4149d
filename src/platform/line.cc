#include "platform/line.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>

#include "platform/clock.h"
#include "platform/host.h"
#include "platform/host_signals.h"
#include "platform/line_codec.h"

namespace {

// A whole screen fits, so it leaves in one write; a long display file
// leaves in writes as large as a pipe holds.
constexpr std::size_t kTransmitBufferSize = 64 * 1024;
// Beyond this the caller's bytes wait in the kernel: a flood cannot grow us.
constexpr std::size_t kReceiveBufferSize = 4 * 1024;
// Output kept for a caller who is gone, for the last attempt at the end.
constexpr std::size_t kOrphanOutputLimit = 4 * kTransmitBufferSize;
// A purge reads away at most this much of what the kernel holds.
constexpr std::size_t kPurgeLimit = 64 * 1024;
constexpr int kStallLimitMs = 60 * 1000;
// A wait for a full line wakes at least this often to look at its deadline.
constexpr int kWritableStepMs = 1000;

constexpr std::uint8_t kDriverVersion = 5;
constexpr std::uint8_t kDriverRevision = 1;
constexpr const char* kDriverId = "OYEZ Linux line driver";

struct Line {
  LineKind kind = LineKind::kNone;
  int in_fd = -1;
  int out_fd = -1;
  bool owned = false;
  bool socket = false;       // send/recv with per-call flags, no O_NONBLOCK
  bool modem = false;        // a device with modem lines: DCD and DTR
  bool carrier = false;
  bool output_dead = false;  // nothing more can be written
  // The last read found the kernel empty, and nothing since says more has
  // come: the wait's poll does, or time spent asleep elsewhere.
  bool dry = false;
  std::string transmit;      // the door's bytes, not yet encoded
  std::string wire;          // bytes ready for the descriptor
  std::string receive;       // for the door, from receive_pos on
  std::size_t receive_pos = 0;
  LineCodec* codec = nullptr;
};

Line g_line;
unsigned long g_write_calls = 0;
unsigned long g_read_calls = 0;
unsigned long g_bytes_written = 0;

// What LineAttach changed on the descriptors, to be put back. Plain data,
// so that a signal handler can put it back too.
struct SavedModes {
  int in_fd = -1;
  int in_flags = -1;
  int out_fd = -1;
  int out_flags = -1;
  int termios_fd = -1;
  termios saved_termios{};
};

SavedModes g_saved;
volatile std::sig_atomic_t g_modes_changed = 0;

// --- Descriptor modes ------------------------------------------------------

void MakeRaw(termios& t, bool keep_framing) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                      ICRNL | IXON | IXOFF | IXANY);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  if (!keep_framing) {  // a serial port keeps the speed and framing it was given
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    t.c_cflag |= CS8;
  }
  // Reads never block (O_NONBLOCK), and a read of 0 bytes is a hang-up.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

void MakeTerminalRaw(int fd, bool keep_framing) {
  termios t{};
  if (!isatty(fd) || tcgetattr(fd, &t) != 0) return;
  g_saved.saved_termios = t;
  g_saved.termios_fd = fd;
  MakeRaw(t, keep_framing);
  tcsetattr(fd, TCSANOW, &t);
}

void SetNonBlocking(int fd, int flags) {
  if (flags >= 0 && !(flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Sockets get per-call flags; everything else must not block in a read or
// a write, so it is switched to O_NONBLOCK for the call. Both flags are read
// before either is changed: standard input and output are often one open
// file, and the saved flags must be the ones from before the call.
void ChangeModes(Line& l) {
  g_saved = SavedModes{};
  if (!l.socket) {
    g_saved.in_fd = l.in_fd;
    g_saved.in_flags = fcntl(l.in_fd, F_GETFL);
    if (l.out_fd != l.in_fd) {
      g_saved.out_fd = l.out_fd;
      g_saved.out_flags = fcntl(l.out_fd, F_GETFL);
    }
    SetNonBlocking(l.in_fd, g_saved.in_flags);
    SetNonBlocking(l.out_fd, l.out_fd != l.in_fd ? g_saved.out_flags : -1);
  }
  MakeTerminalRaw(l.in_fd, l.modem);
  g_modes_changed = 1;
}

// Async-signal-safe: only fcntl and tcsetattr on data saved beforehand.
void RestoreModes() {
  if (!g_modes_changed) return;
  g_modes_changed = 0;
  if (g_saved.termios_fd >= 0) tcsetattr(g_saved.termios_fd, TCSANOW, &g_saved.saved_termios);
  if (g_saved.in_flags >= 0) fcntl(g_saved.in_fd, F_SETFL, g_saved.in_flags);
  if (g_saved.out_flags >= 0) fcntl(g_saved.out_fd, F_SETFL, g_saved.out_flags);
}

bool IsSocketFd(int fd) {
  struct stat st{};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool HasModemLines(int fd) {
  int bits = 0;
  return isatty(fd) && ioctl(fd, TIOCMGET, &bits) == 0;
}

// A caller who silently went away is found by the keep-alive probes.
void KeepAlive(int fd) {
  int on = 1, idle = 60, interval = 10, count = 6;
  setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

// --- Carrier -----------------------------------------------------------------

bool Attached() { return g_line.kind != LineKind::kNone; }

bool CarrierUp() {
  Line& l = g_line;
  if (l.carrier && HostHangupSignalled()) l.carrier = false;
  if (l.carrier && l.modem) {
    int bits = 0;
    if (ioctl(l.in_fd, TIOCMGET, &bits) == 0 && !(bits & TIOCM_CD)) l.carrier = false;
  }
  return l.carrier;
}

void KillOutput() {
  g_line.output_dead = true;
  g_line.carrier = false;
  g_line.transmit.clear();
  g_line.wire.clear();
}

// A pipe whose reader has gone shows it on the output descriptor.
void CheckOutputSide() {
  const Line& l = g_line;
  if (l.socket || l.out_fd == l.in_fd || l.output_dead) return;
  pollfd p{l.out_fd, 0, 0};
  if (poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) KillOutput();
}

// --- Output --------------------------------------------------------------------

// Bytes to write: a run of the wire buffer, then (for a large block) the
// door's own bytes, in one gathered call.
struct Pending {
  const char* head;
  std::size_t head_size;
  const char* body = nullptr;
  std::size_t body_size = 0;
  std::size_t Size() const { return head_size + body_size; }
};

ssize_t WriteSome(const Pending& out, std::size_t done) {
  ++g_write_calls;
  iovec parts[2];
  int count = 0;
  if (done < out.head_size) parts[count++] = {const_cast<char*>(out.head + done), out.head_size - done};
  const std::size_t into_body = done > out.head_size ? done - out.head_size : 0;
  if (out.body_size > into_body)
    parts[count++] = {const_cast<char*>(out.body + into_body), out.body_size - into_body};
  if (count == 1 && g_line.socket)
    return send(g_line.out_fd, parts[0].iov_base, parts[0].iov_len, MSG_DONTWAIT | MSG_NOSIGNAL);
  if (count == 1) return write(g_line.out_fd, parts[0].iov_base, parts[0].iov_len);
  if (!g_line.socket) return writev(g_line.out_fd, parts, count);
  msghdr message{};
  message.msg_iov = parts;
  message.msg_iovlen = static_cast<std::size_t>(count);
  return sendmsg(g_line.out_fd, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
}

enum class WaitResult { kWritable, kTimedOut, kHungUp, kStopped };

// Waits until the output takes bytes again or the deadline passes on the
// door's clock; a signal to terminate stops the wait.
WaitResult WaitWritable(std::int64_t deadline) {
  for (;;) {
    if (HostTerminateRequested()) return WaitResult::kStopped;
    const int left = static_cast<int>(
        std::clamp<std::int64_t>(deadline - ClockMonotonicMs(), 0, kStallLimitMs));
    if (left == 0) return WaitResult::kTimedOut;
    pollfd fds[2] = {{g_line.out_fd, POLLOUT, 0}, {HostSignalFd(), POLLIN, 0}};
    const int ready = ClockPoll(fds, fds[1].fd >= 0 ? 2 : 1, std::min(left, kWritableStepMs));
    g_line.dry = false;
    if (ready > 0 && fds[1].revents) HostDrainSignalFd();
    if (ready > 0 && (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))) return WaitResult::kHungUp;
    if (ready > 0 && (fds[0].revents & POLLOUT)) return WaitResult::kWritable;
  }
}

// Hands the transmit buffer to the codec. When more of the door's bytes
// are to follow (the buffer is full), a CR at its end stays behind for
// them: a codec that must tell a bare CR from CR LF then sees the pair.
void Encode(bool more_follows = false) {
  Line& l = g_line;
  if (l.transmit.empty()) return;
  if (!l.codec) {
    if (l.wire.empty()) l.wire.swap(l.transmit);
    else l.wire += l.transmit;
    l.transmit.clear();
    return;
  }
  const std::size_t held = more_follows && l.transmit.back() == '\r' ? 1 : 0;
  l.codec->Encode(l.transmit.data(), l.transmit.size() - held, l.wire);
  l.transmit.erase(0, l.transmit.size() - held);
}

// Writes out what is pending; the count written. limit_ms bounds the wait
// for a line that takes nothing; running into it is a lost carrier when
// give_up_kills is set.
std::size_t WriteOut(const Pending& out, int limit_ms, bool give_up_kills) {
  const std::size_t size = out.Size();
  std::size_t done = 0;
  std::int64_t deadline = ClockMonotonicMs() + limit_ms;
  while (done < size && !g_line.output_dead) {
    const ssize_t n = WriteSome(out, done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      g_bytes_written += static_cast<unsigned long>(n);
      deadline = ClockMonotonicMs() + limit_ms;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {  // EPIPE, reset, EIO
      KillOutput();
      break;
    }
    const WaitResult waited = limit_ms > 0 ? WaitWritable(deadline) : WaitResult::kStopped;
    if (waited == WaitResult::kWritable) continue;
    if (waited == WaitResult::kHungUp || (waited == WaitResult::kTimedOut && give_up_kills)) KillOutput();
    break;
  }
  return done;
}

// Writes the wire buffer out, as far as the line takes it.
void SendWire(int limit_ms, bool give_up_kills, bool more_follows = false) {
  Line& l = g_line;
  Encode(more_follows);
  if (l.output_dead) l.wire.clear();
  const std::size_t done = WriteOut({l.wire.data(), l.wire.size()}, limit_ms, give_up_kills);
  l.wire.erase(0, std::min(done, l.wire.size()));
  if (l.wire.size() > kOrphanOutputLimit) KillOutput();
}

// A block at least as large as the buffer is not copied into it: copied
// in first, it would cost as much again. Bytes that pass unchanged leave
// straight from the door's memory, behind whatever is queued and in the
// same call; a codec's form of them is made a buffer's worth at a time
// and written out, a CR never parted from the byte after it (a CR that
// ends the block waits in the transmit buffer for the next bytes). What
// the line has not taken when the wait ends (a caller who is gone, a
// signal to stop) is kept, as SendWire keeps it.
bool SendLargeBlock(const char* bytes, std::size_t count) {
  Line& l = g_line;
  if (count < kTransmitBufferSize) return false;
  const bool up = CarrierUp();
  const int limit_ms = up ? kStallLimitMs : 0;
  if (l.codec) {
    Encode(true);
    std::size_t at = 0;
    if (!l.transmit.empty() && bytes[0] == '\n') {  // a CR held back: its LF is here
      l.transmit += bytes[at++];
    }
    Encode();
    while (at < count && !l.output_dead) {
      std::size_t piece = std::min(count - at, kTransmitBufferSize);
      bool held = false;
      if (bytes[at + piece - 1] == '\r') {  // it goes with what follows it
        --piece;
        held = at + piece + 1 == count;
        if (held) l.transmit.assign(1, '\r');
      }
      l.codec->Encode(bytes + at, piece, l.wire);
      at = held ? count : at + piece;
      SendWire(limit_ms, up, true);
    }
    return true;
  }
  Encode();
  if (l.output_dead) {
    l.wire.clear();
    return true;
  }
  const std::size_t queued = l.wire.size();
  const std::size_t done = WriteOut({l.wire.data(), queued, bytes, count}, limit_ms, up);
  if (l.output_dead) return true;
  if (done < queued) {
    l.wire.erase(0, done);
    l.wire.append(bytes, count);
  } else {
    l.wire.assign(bytes + (done - queued), count - (done - queued));
  }
  if (l.wire.size() > kOrphanOutputLimit) KillOutput();
  return true;
}

// The transmit buffer is full and more of the door's bytes follow.
void SendFullBuffer() {
  const bool up = CarrierUp();
  SendWire(up ? kStallLimitMs : 0, up, true);
}

// A serial port's own queue drains at the line's speed; the same 60 seconds
// without progress count as a lost carrier.
void DrainDevice() {
  const int fd = g_line.out_fd;
  int last = -1;
  std::int64_t deadline = 0;
  for (;;) {
    int queued = 0;
    if (ioctl(fd, TIOCOUTQ, &queued) != 0 || queued <= 0) return;
    const std::int64_t now = ClockMonotonicMs();
    if (queued != last) {
      last = queued;
      deadline = now + kStallLimitMs;
    } else if (now >= deadline) {
      return KillOutput();
    }
    if (HostTerminateRequested()) return;
    ClockSleepMs(10);
    g_line.dry = false;
  }
}

// --- Input ---------------------------------------------------------------------

ssize_t ReadSome(char* buffer, std::size_t size) {
  ++g_read_calls;
  if (g_line.socket) return recv(g_line.in_fd, buffer, size, MSG_DONTWAIT);
  return read(g_line.in_fd, buffer, size);
}

std::size_t Received() { return g_line.receive.size() - g_line.receive_pos; }

void Accept(const char* bytes, std::size_t n) {
  Line& l = g_line;
  if (l.receive_pos > 0) {
    l.receive.erase(0, l.receive_pos);
    l.receive_pos = 0;
  }
  if (!l.codec) {
    l.receive.append(bytes, n);
    return;
  }
  std::string reply;
  l.codec->Decode(bytes, n, l.receive, reply);
  l.wire += reply;
}

// Reads what the kernel holds, up to the receive buffer's room; the number
// of bytes read. A read that returns less than it asked for has taken all
// there was, so a key costs one read; a hang-up behind it is the read of 0
// that follows the wait's next wake-up.
std::size_t ReadAvailable() {
  Line& l = g_line;
  std::size_t total = 0;
  char buffer[4096];
  l.dry = false;
  while (l.carrier && Received() < kReceiveBufferSize) {
    const std::size_t room = std::min(sizeof buffer, kReceiveBufferSize - Received());
    const ssize_t n = ReadSome(buffer, room);
    if (n > 0) {
      Accept(buffer, static_cast<std::size_t>(n));
      total += static_cast<std::size_t>(n);
      if (static_cast<std::size_t>(n) < room) {
        l.dry = true;
        break;
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      l.dry = true;
      break;
    }
    l.carrier = false;  // end of file, reset, EIO from a hung-up terminal
  }
  return total;
}

// Reads for a caller of the driver who finds the receive buffer empty,
// unless the last read found the line empty and nothing has come since.
void Refill() {
  if (Received() == 0 && !g_line.dry) LinePump();
}

// --- Hanging up ------------------------------------------------------------------

// The output descriptor stays taken (by /dev/null), so that no file opened
// later can land on its number. A descriptor that is also the input stays
// as it is: its terminal settings are still to be put back.
void CloseOutput() {
  if (g_line.out_fd == g_line.in_fd) return;
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_fd < 0) return;
  dup2(null_fd, g_line.out_fd);
  close(null_fd);
}

void HangUp() {
  Line& l = g_line;
  if (l.kind == LineKind::kSocket || l.socket) {
    shutdown(l.out_fd, SHUT_RDWR);
  } else if (l.modem) {
    int bits = TIOCM_DTR;
    ioctl(l.out_fd, TIOCMBIC, &bits);
  } else {
    CloseOutput();
  }
  KillOutput();
}

}  // namespace

// --- The driver's functions ------------------------------------------------------

std::uint16_t LineInitialize() {
  if (!Attached()) return 0;
  LinePump();
  return CarrierUp() ? kDriverSignature : 0;
}

void LineTransmit(std::uint8_t c) {
  Line& l = g_line;
  if (!Attached() || l.output_dead) return;
  l.transmit.push_back(static_cast<char>(c));
  if (l.transmit.size() >= kTransmitBufferSize) SendFullBuffer();
}

void LineTransmitBytes(const char* bytes, std::size_t count) {
  Line& l = g_line;
  if (Attached() && !l.output_dead && SendLargeBlock(bytes, count)) return;
  while (count > 0 && Attached() && !l.output_dead) {
    const std::size_t room = kTransmitBufferSize - std::min(l.transmit.size(), kTransmitBufferSize - 1);
    const std::size_t take = std::min(count, room);
    l.transmit.append(bytes, take);
    bytes += take;
    count -= take;
    if (l.transmit.size() >= kTransmitBufferSize) SendFullBuffer();
  }
}

std::uint8_t LineReceive() {
  if (!Attached()) return 0;
  LineSendPending();
  Refill();
  if (Received() == 0) return 0;
  return static_cast<std::uint8_t>(g_line.receive[g_line.receive_pos++]);
}

bool LinePeek(std::size_t index, std::uint8_t& byte) {
  if (!Attached()) return false;
  if (Received() <= index) LinePump();
  if (Received() <= index) return false;
  byte = static_cast<std::uint8_t>(g_line.receive[g_line.receive_pos + index]);
  return true;
}

std::uint16_t LineStatus() {
  if (!Attached()) return 0;
  LineSendPending();
  Refill();
  std::uint16_t status = 0;
  if (Received() > 0) status |= kStatusDataReady;
  if (CarrierUp()) status |= kStatusCarrier;
  return status;
}

void LineDeinitialize() {
  if (!Attached()) return;
  LineSendPending();
  LineDetach();
}

void LineSetDtr(bool raise) {
  Line& l = g_line;
  if (!Attached()) return;
  if (raise) {
    int bits = TIOCM_DTR;
    if (l.modem) ioctl(l.out_fd, TIOCMBIS, &bits);
    return;
  }
  LineSendPending();
  HangUp();
}

void LineFlushOutput() {
  if (!Attached()) return;
  LineSendPending();
  if (g_line.modem && !g_line.output_dead) DrainDevice();
}

void LinePurgeInput() {
  Line& l = g_line;
  if (!Attached()) return;
  LineSendPending();
  std::size_t dropped = 0;
  do {
    l.receive.clear();
    l.receive_pos = 0;
    const std::size_t got = ReadAvailable();
    if (got == 0) break;
    dropped += got;
  } while (dropped < kPurgeLimit);
  l.receive.clear();
  l.receive_pos = 0;
}

LineDriverInfo LineInformation() { return {kDriverVersion, kDriverRevision, kDriverId}; }

// --- Host side -------------------------------------------------------------------

void LineAttach(int in_fd, int out_fd, LineKind kind, bool owned) {
  LineDetach();
  if (kind == LineKind::kNone) return;
  Line& l = g_line;
  l.kind = kind;
  l.in_fd = in_fd;
  l.out_fd = out_fd;
  l.owned = owned;
  l.carrier = fcntl(in_fd, F_GETFL) >= 0 && fcntl(out_fd, F_GETFL) >= 0;
  l.socket = IsSocketFd(in_fd) && IsSocketFd(out_fd);
  l.modem = kind == LineKind::kDevice && HasModemLines(in_fd);
  if (!l.carrier) return;
  if (l.socket) KeepAlive(out_fd);
  ChangeModes(l);
}

void LineDetach() {
  Line& l = g_line;
  if (!Attached()) return;
  RestoreModes();
  if (l.owned) {
    close(l.in_fd);
    if (l.out_fd != l.in_fd) close(l.out_fd);
  }
  l = Line{};
}

bool LineAttached() { return Attached(); }

void LineSendPending() {
  if (!Attached()) return;
  // Writing to a caller who is gone never waits.
  const bool up = CarrierUp();
  SendWire(up ? kStallLimitMs : 0, up);
}

void LineSendPendingWithin(int limit_ms) {
  if (!Attached()) return;
  SendWire(std::max(limit_ms, 0), false);
}

void LinePump() {
  if (!Attached()) return;
  ReadAvailable();
  CheckOutputSide();
}

int LineOutputWatchFd() {
  const Line& l = g_line;
  if (!Attached() || l.socket || l.out_fd == l.in_fd || l.output_dead) return -1;
  return l.out_fd;
}

void LineTakeWaitEvents(bool readable, bool output_hung_up) {
  if (!Attached()) return;
  if (output_hung_up) KillOutput();
  if (readable) ReadAvailable();
}

int LineReadFd() { return Attached() ? g_line.in_fd : -1; }

bool LineCarrier() { return Attached() && CarrierUp(); }

bool LineHasOutputPending() { return !g_line.transmit.empty() || !g_line.wire.empty(); }

void LineDropCarrier() { g_line.carrier = false; }

void LineInputMayHaveCome() { g_line.dry = false; }

unsigned long LineWriteCalls() { return g_write_calls; }
unsigned long LineReadCalls() { return g_read_calls; }
unsigned long LineBytesWritten() { return g_bytes_written; }

void LineSetCodec(LineCodec* codec) {
  if (!Attached()) return;
  g_line.codec = codec;
  if (codec) codec->Start(g_line.wire);
}

LineCodec* LineCodecInUse() { return Attached() ? g_line.codec : nullptr; }

void LineRestoreModesNow() { RestoreModes(); }
