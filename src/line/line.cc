#include "line/line.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "line/console_layout_codec.h"
#include "line/line_codec.h"
#include "line/telnet_codec.h"
#include "line/utf8_codec.h"
#include "os/clock.h"
#include "os/plain_text.h"
#include "os/signals.h"

namespace {

// A whole screen fits, so it leaves in one write; a long display file
// leaves in writes as large as a pipe holds.
constexpr std::size_t kTransmitBufferSize = 64 * 1024;
// A large block is escaped and written this much at a time: a display
// file's read in one write, as cat writes it.
constexpr std::size_t kEncodedPiece = 128 * 1024;
// Beyond this the caller's bytes wait in the kernel: a flood cannot grow us.
constexpr std::size_t kReceiveBufferSize = 4 * 1024;
// Output kept for a caller who is gone, for the last attempt at the end.
constexpr std::size_t kOrphanOutputLimit = 4 * kTransmitBufferSize;
// A purge reads away at most this much of what the kernel holds.
constexpr std::size_t kPurgeLimit = 64 * 1024;
constexpr int kStallLimitMs = 60 * 1000;
// A wait for a full line wakes at least this often to look at its deadline.
constexpr int kWritableStepMs = 1000;


}  // namespace

// What Attach changed on a line's descriptors, to be put back. Plain data,
// so that a signal handler can put it back too.
struct LineSavedModes {
  int in_fd = -1;
  int in_flags = -1;
  int out_fd = -1;
  int out_flags = -1;
  int termios_fd = -1;
  termios saved_termios{};
  int tcp_options_fd = -1;  // a socket whose TCP options the call set
  int tcp_options[5] = {0, 0, 0, 0, 0};
};

namespace {

// Process-wide by nature: a signal handler that must end the process at
// once (host.cc) puts back the modes of the line that changed them last,
// from this copy, as it cannot reach the line itself.
LineSavedModes g_signal_modes;
volatile std::sig_atomic_t g_signal_modes_set = 0;
const Line* g_signal_modes_owner = nullptr;

// The TCP settings a call sets, in this order: keep-alive on or off, its
// idle seconds, interval and count, and whether small writes go out at
// once (no Nagle).
struct TcpOption {
  int level, name;
};
constexpr TcpOption kTcpOptions[5] = {{SOL_SOCKET, SO_KEEPALIVE},  {IPPROTO_TCP, TCP_KEEPIDLE},
                                      {IPPROTO_TCP, TCP_KEEPINTVL}, {IPPROTO_TCP, TCP_KEEPCNT},
                                      {IPPROTO_TCP, TCP_NODELAY}};

// Async-signal-safe.
void SetTcpOptions(int fd, const int (&v)[5]) {
  for (int i = 0; i < 5; ++i) setsockopt(fd, kTcpOptions[i].level, kTcpOptions[i].name, &v[i], sizeof v[i]);
}

// False when the descriptor is no TCP socket.
bool GetTcpOptions(int fd, int (&v)[5]) {
  for (int i = 0; i < 5; ++i) {
    socklen_t size = sizeof v[i];
    if (getsockopt(fd, kTcpOptions[i].level, kTcpOptions[i].name, &v[i], &size) != 0) return false;
  }
  return true;
}

// Async-signal-safe: only fcntl, tcsetattr and setsockopt (plain system
// calls) on data saved beforehand.
void PutBack(const LineSavedModes& m) {
  if (m.termios_fd >= 0) tcsetattr(m.termios_fd, TCSANOW, &m.saved_termios);
  if (m.tcp_options_fd >= 0) SetTcpOptions(m.tcp_options_fd, m.tcp_options);
  if (m.in_flags >= 0) fcntl(m.in_fd, F_SETFL, m.in_flags);
  if (m.out_flags >= 0) fcntl(m.out_fd, F_SETFL, m.out_flags);
}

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

void MakeTerminalRaw(int fd, bool keep_framing, LineSavedModes& saved) {
  termios t{};
  if (!isatty(fd) || tcgetattr(fd, &t) != 0) return;
  saved.saved_termios = t;
  saved.termios_fd = fd;
  MakeRaw(t, keep_framing);
  tcsetattr(fd, TCSANOW, &t);
}

void SetNonBlocking(int fd, int flags) {
  if (flags >= 0 && !(flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

bool IsSocketFd(int fd) {
  struct stat st{};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool HasModemLines(int fd) {
  int bits = 0;
  return isatty(fd) && ioctl(fd, TIOCMGET, &bits) == 0;
}

}  // namespace

void LineRestoreModesNow() {
  if (!g_signal_modes_set) return;
  g_signal_modes_set = 0;
  PutBack(g_signal_modes);
}

// --- Descriptor modes ------------------------------------------------------

// The modes are set once, here, and put back once at the end: nothing of
// the descriptors (which the BBS lent and may use again) changes per key.
// Sockets get per-call flags (MSG_DONTWAIT), TCP keep-alive, so that a
// caller who silently went away is found, and no Nagle (a prompt written
// after a large display file waited for the caller's delayed
// acknowledgement of the file's last bytes: 40 ms on loopback after 1 MB),
// the settings they came with kept to be put back; everything else must
// not block in a read or a write, so it is switched to O_NONBLOCK for the
// call. Both flags are read before either is changed: standard input and
// output are often one open file, and the saved flags must be the ones from
// before the call.
void Line::ChangeModes() {
  saved_ = std::make_unique<LineSavedModes>();
  LineSavedModes& m = *saved_;
  if (socket_) {
    static const int kCallOptions[5] = {1, 60, 10, 6, 1};  // on; idle 60 s, then every 10 s, 6 times; no Nagle
    if (GetTcpOptions(out_fd_, m.tcp_options)) {
      m.tcp_options_fd = out_fd_;
      SetTcpOptions(out_fd_, kCallOptions);
    }
  } else {
    m.in_fd = in_fd_;
    m.in_flags = fcntl(in_fd_, F_GETFL);
    if (out_fd_ != in_fd_) {
      m.out_fd = out_fd_;
      m.out_flags = fcntl(out_fd_, F_GETFL);
    }
    SetNonBlocking(in_fd_, m.in_flags);
    SetNonBlocking(out_fd_, out_fd_ != in_fd_ ? m.out_flags : -1);
  }
  MakeTerminalRaw(in_fd_, modem_, m);
  g_signal_modes_set = 0;
  g_signal_modes = m;
  g_signal_modes_owner = this;
  g_signal_modes_set = 1;
}

void Line::RestoreModes() {
  if (!saved_) return;
  if (g_signal_modes_owner == this) {
    g_signal_modes_set = 0;
    g_signal_modes_owner = nullptr;
  }
  PutBack(*saved_);
  saved_.reset();
}

// --- Carrier -----------------------------------------------------------------

bool Line::CarrierUp() {
  if (carrier_ && HostHangupSignalled()) carrier_ = false;
  if (carrier_ && modem_) {
    int bits = 0;
    if (ioctl(in_fd_, TIOCMGET, &bits) == 0 && !(bits & TIOCM_CD)) carrier_ = false;
  }
  return carrier_;
}

void Line::KillOutput() {
  output_dead_ = true;
  carrier_ = false;
  transmit_.clear();
  wire_.clear();
}

// A pipe whose reader has gone shows it on the output descriptor.
void Line::CheckOutputSide() {
  if (socket_ || out_fd_ == in_fd_ || output_dead_) return;
  pollfd p{out_fd_, 0, 0};
  if (poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) KillOutput();
}

// --- Output --------------------------------------------------------------------

// Bytes to write: a run of the wire buffer, then (for a large block) the
// door's own bytes, in one gathered call.
struct Line::Pending {
  const char* head;
  std::size_t head_size;
  const char* body = nullptr;
  std::size_t body_size = 0;
  std::size_t Size() const { return head_size + body_size; }
};

long Line::WriteSome(const Pending& out, std::size_t done) {
  ++write_calls_;
  iovec parts[2];
  int count = 0;
  if (done < out.head_size) parts[count++] = {const_cast<char*>(out.head + done), out.head_size - done};
  const std::size_t into_body = done > out.head_size ? done - out.head_size : 0;
  if (out.body_size > into_body)
    parts[count++] = {const_cast<char*>(out.body + into_body), out.body_size - into_body};
  if (count == 1 && socket_)
    return send(out_fd_, parts[0].iov_base, parts[0].iov_len, MSG_DONTWAIT | MSG_NOSIGNAL);
  if (count == 1) return write(out_fd_, parts[0].iov_base, parts[0].iov_len);
  if (!socket_) return writev(out_fd_, parts, count);
  msghdr message{};
  message.msg_iov = parts;
  message.msg_iovlen = static_cast<std::size_t>(count);
  return sendmsg(out_fd_, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
}

// Waits until the output takes bytes again or the deadline passes on the
// door's clock; a signal to terminate stops the wait.
Line::WaitResult Line::WaitWritable(std::int64_t deadline) {
  for (;;) {
    if (HostTerminateRequested()) return WaitResult::kStopped;
    const int left = static_cast<int>(
        std::clamp<std::int64_t>(deadline - ClockMonotonicMs(), 0, kStallLimitMs));
    if (left == 0) return WaitResult::kTimedOut;
    pollfd fds[2] = {{out_fd_, POLLOUT, 0}, {HostSignalFd(), POLLIN, 0}};
    const int ready = ClockPoll(fds, fds[1].fd >= 0 ? 2 : 1, std::min(left, kWritableStepMs));
    dry_ = false;
    if (ready > 0 && fds[1].revents) HostDrainSignalFd();
    if (ready > 0 && (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))) return WaitResult::kHungUp;
    if (ready > 0 && (fds[0].revents & POLLOUT)) return WaitResult::kWritable;
  }
}

// Hands the transmit buffer to the codec. When more of the door's bytes
// are to follow (the buffer is full), a CR at its end stays behind for
// them: a codec that must tell a bare CR from CR LF then sees the pair.
void Line::Encode(bool more_follows) {
  if (transmit_.empty()) return;
  if (!codec_) {
    if (wire_.empty()) wire_.swap(transmit_);
    else wire_ += transmit_;
    transmit_.clear();
    return;
  }
  const std::size_t held = more_follows && transmit_.back() == '\r' ? 1 : 0;
  codec_->Encode(transmit_.data(), transmit_.size() - held, wire_);
  transmit_.erase(0, transmit_.size() - held);
}

// Writes out what is pending; the count written. limit_ms bounds the wait
// for a line that takes nothing; running into it is a lost carrier when
// give_up_kills is set. The clock is read only once the line stops taking
// bytes: a write that goes out whole (every echoed key) needs no deadline.
std::size_t Line::WriteOut(const Pending& out, int limit_ms, bool give_up_kills) {
  const std::size_t size = out.Size();
  std::size_t done = 0;
  std::int64_t deadline = 0;
  bool stalled = false;  // no progress since the deadline was set
  while (done < size && !output_dead_) {
    const long n = WriteSome(out, done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      bytes_written_ += static_cast<unsigned long>(n);
      stalled = false;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {  // EPIPE, reset, EIO
      KillOutput();
      break;
    }
    if (!stalled) deadline = ClockMonotonicMs() + limit_ms;
    stalled = true;
    const WaitResult waited = limit_ms > 0 ? WaitWritable(deadline) : WaitResult::kStopped;
    if (waited == WaitResult::kWritable) continue;
    if (waited == WaitResult::kHungUp || (waited == WaitResult::kTimedOut && give_up_kills)) KillOutput();
    break;
  }
  return done;
}

// Writes the wire buffer out, as far as the line takes it.
void Line::SendWire(int limit_ms, bool give_up_kills, bool more_follows) {
  Encode(more_follows);
  if (output_dead_) wire_.clear();
  const std::size_t done = WriteOut({wire_.data(), wire_.size()}, limit_ms, give_up_kills);
  wire_.erase(0, std::min(done, wire_.size()));
  if (wire_.size() > kOrphanOutputLimit) KillOutput();
}

// Queues what the line did not take of out (done bytes of it went): the
// rest of the queue and of its body.
void Line::KeepUnwritten(const Pending& out, std::size_t done) {
  if (output_dead_) return;
  if (done < out.head_size) {
    wire_.erase(0, done);
    wire_.append(out.body, out.body_size);
  } else {
    wire_.assign(out.body + (done - out.head_size), out.Size() - done);
  }
  if (wire_.size() > kOrphanOutputLimit) KillOutput();
}

// Writes the codec's form of count door bytes behind what is queued. A
// codec that can write it straight into memory writes into a buffer kept
// for that: a string's room is cleared before it is written, a second
// pass over memory as long as the escaping.
void Line::SendEncoded(const char* bytes, std::size_t count, int limit_ms, bool give_up_kills) {
  const std::size_t room = codec_->WireRoom(count);
  if (room == 0 || output_dead_) {
    codec_->Encode(bytes, count, wire_);
    SendWire(limit_ms, give_up_kills, true);
    return;
  }
  if (encoded_room_ < room) {
    encoded_.reset(new char[room]);
    encoded_room_ = room;
  }
  const char* end = codec_->EncodeInto(bytes, count, encoded_.get());
  const Pending out{wire_.data(), wire_.size(), encoded_.get(), static_cast<std::size_t>(end - encoded_.get())};
  KeepUnwritten(out, WriteOut(out, limit_ms, give_up_kills));
}

// A block at least as large as the buffer is not copied into it: copied
// in first, it would cost as much again. Bytes that pass unchanged leave
// straight from the door's memory, behind whatever is queued and in the
// same call; a codec's form of them is made a piece at a time and
// written out, a CR never parted from the byte after it (a CR that
// ends the block waits in the transmit buffer for the next bytes). What
// the line has not taken when the wait ends (a caller who is gone, a
// signal to stop) is kept, as SendWire keeps it.
bool Line::SendLargeBlock(const char* bytes, std::size_t count) {
  if (count < kTransmitBufferSize) return false;
  const bool up = CarrierUp();
  const int limit_ms = up ? kStallLimitMs : 0;
  if (codec_) {
    Encode(true);
    std::size_t at = 0;
    if (!transmit_.empty() && bytes[0] == '\n') {  // a CR held back: its LF is here
      transmit_ += bytes[at++];
    }
    Encode();
    while (at < count && !output_dead_) {
      const char* from = bytes + at;
      std::size_t piece = std::min(count - at, kEncodedPiece);
      at += piece;
      if (from[piece - 1] == '\r') {  // it goes with what follows it
        --piece;
        if (at == count) transmit_.assign(1, '\r');
        else --at;
      }
      SendEncoded(from, piece, limit_ms, up);
    }
    return true;
  }
  Encode();
  if (output_dead_) {
    wire_.clear();
    return true;
  }
  const Pending out{wire_.data(), wire_.size(), bytes, count};
  KeepUnwritten(out, WriteOut(out, limit_ms, up));
  return true;
}

// The transmit buffer is full and more of the door's bytes follow.
void Line::SendFullBuffer() {
  const bool up = CarrierUp();
  SendWire(up ? kStallLimitMs : 0, up, true);
}

// A serial port's own queue drains at the line's speed; the same 60 seconds
// without progress count as a lost carrier.
void Line::DrainDevice() {
  int last = -1;
  std::int64_t deadline = 0;
  for (;;) {
    int queued = 0;
    if (ioctl(out_fd_, TIOCOUTQ, &queued) != 0 || queued <= 0) return;
    const std::int64_t now = ClockMonotonicMs();
    if (queued != last) {
      last = queued;
      deadline = now + kStallLimitMs;
    } else if (now >= deadline) {
      return KillOutput();
    }
    if (HostTerminateRequested()) return;
    ClockSleepMs(10);
    dry_ = false;
  }
}

// --- Input ---------------------------------------------------------------------

long Line::ReadSome(char* buffer, std::size_t size) {
  ++read_calls_;
  if (socket_) return recv(in_fd_, buffer, size, MSG_DONTWAIT);
  return read(in_fd_, buffer, size);
}

void Line::Accept(const char* bytes, std::size_t n) {
  if (receive_pos_ > 0) {
    receive_.erase(0, receive_pos_);
    receive_pos_ = 0;
  }
  if (!codec_) {
    receive_.append(bytes, n);
    return;
  }
  std::string reply;
  codec_->Decode(bytes, n, receive_, reply);
  wire_ += reply;
}

// Reads what the kernel holds, up to the receive buffer's room; the number
// of bytes read. A read that returns less than it asked for has taken all
// there was, so a key costs one read; a hang-up behind it is the read of 0
// that follows the wait's next wake-up.
std::size_t Line::ReadAvailable() {
  std::size_t total = 0;
  char buffer[4096];
  dry_ = false;
  while (carrier_ && Received() < kReceiveBufferSize) {
    const std::size_t room = std::min(sizeof buffer, kReceiveBufferSize - Received());
    const long n = ReadSome(buffer, room);
    if (n > 0) {
      Accept(buffer, static_cast<std::size_t>(n));
      total += static_cast<std::size_t>(n);
      if (static_cast<std::size_t>(n) < room) {
        dry_ = true;
        break;
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      dry_ = true;
      break;
    }
    carrier_ = false;  // end of file, reset, EIO from a hung-up terminal
  }
  return total;
}

// Reads for a look at the input that finds the receive buffer empty,
// unless the last read found the line empty and nothing has come since.
void Line::Refill() {
  if (Received() == 0 && !dry_) Pump();
}

// --- Hanging up ------------------------------------------------------------------

// The output descriptor stays taken (by /dev/null), so that no file opened
// later can land on its number. A descriptor that is also the input stays
// as it is: its terminal settings are still to be put back.
void Line::CloseOutput() {
  if (out_fd_ == in_fd_) return;
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_fd < 0) return;
  dup2(null_fd, out_fd_);
  close(null_fd);
}

void Line::CutConnection() {
  if (kind_ == LineKind::kSocket || socket_) {
    shutdown(out_fd_, SHUT_RDWR);
  } else if (modem_) {
    int bits = TIOCM_DTR;
    ioctl(out_fd_, TIOCMBIC, &bits);
  } else {
    CloseOutput();
  }
  KillOutput();
}

// The file says it all: the BBS looks for it once the door has ended. A
// file already there (whatever it is) is the same request.
void Line::RequestHangUp() {
  const int fd = open(hangup_request_.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                      0666);
  if (fd >= 0) {
    close(fd);
  } else if (errno != ELOOP) {
    const std::string said = hangup_request_ + ": cannot ask the BBS to hang up: " + SystemErrorText(errno);
    TellOnStderr(said);
  }
}

// --- Making and letting go ---------------------------------------------------------

Line::Line() = default;

Line::~Line() { Detach(); }

// --- Link ----------------------------------------------------------------------------

bool Line::Open(std::string& id) {
  if (!Attached()) return false;
  Pump();
  if (!CarrierUp()) return false;
  id = kLineId;
  return true;
}

void Line::Close() {
  if (!Attached()) return;
  SendPending();
  Detach();
}

void Line::Send(const char* bytes, std::size_t count) {
  if (Attached() && !output_dead_ && SendLargeBlock(bytes, count)) return;
  while (count > 0 && Attached() && !output_dead_) {
    const std::size_t room = kTransmitBufferSize - std::min(transmit_.size(), kTransmitBufferSize - 1);
    const std::size_t take = std::min(count, room);
    transmit_.append(bytes, take);
    bytes += take;
    count -= take;
    if (transmit_.size() >= kTransmitBufferSize) SendFullBuffer();
  }
}

bool Line::LookAtInput() {
  if (!Attached()) return false;
  SendPending();
  Refill();
  return true;
}

bool Line::DataReady() { return LookAtInput() && Received() > 0; }

std::uint8_t Line::Receive() {
  if (!LookAtInput() || Received() == 0) return 0;
  return static_cast<std::uint8_t>(receive_[receive_pos_++]);
}

bool Line::Peek(std::size_t index, std::uint8_t& byte) {
  if (!Attached()) return false;
  if (Received() <= index) Pump();
  if (Received() <= index) return false;
  byte = static_cast<std::uint8_t>(receive_[receive_pos_ + index]);
  return true;
}

bool Line::Carrier() { return LookAtInput() && CarrierUp(); }

void Line::DropCarrier() { carrier_ = false; }

void Line::RaiseDtr() {
  int bits = TIOCM_DTR;
  if (Attached() && modem_) ioctl(out_fd_, TIOCMBIS, &bits);
}

void Line::HangUp() {
  if (!Attached()) return;
  SendPending();
  if (hangup_request_.empty()) CutConnection();
  else RequestHangUp();
}

void Line::Drain() {
  if (!Attached()) return;
  SendPending();
  if (modem_ && !output_dead_) DrainDevice();
}

void Line::SendPending() {
  if (!Attached()) return;
  // Writing to a caller who is gone never waits.
  const bool up = CarrierUp();
  if (HasOutputPending()) SendWire(up ? kStallLimitMs : 0, up);
}

void Line::PurgeInput() {
  if (!Attached()) return;
  SendPending();
  std::size_t dropped = 0;
  do {
    receive_.clear();
    receive_pos_ = 0;
    const std::size_t got = ReadAvailable();
    if (got == 0) break;
    dropped += got;
  } while (dropped < kPurgeLimit);
  receive_.clear();
  receive_pos_ = 0;
}

bool Line::CharsetUndecided() { return choice_ && codec_ == choice_.get() && !choice_->Decided(); }

void Line::DecideCharset(bool utf8) {
  if (!CharsetUndecided()) return;
  SendPending();  // what the door gave before leaves as CP437
  choice_->Decide(utf8);
}

void Line::MatchConsoleLayout() {
  if (!Attached() || layout_) return;
  SendPending();  // what the door gave before leaves as it was
  layout_ = std::make_unique<ConsoleLayoutCodec>(codec_);
  codec_ = layout_.get();  // not SetCodec: the codecs below have started
}

// The input's descriptor is left out once the carrier is gone: at end of
// file it would be readable for ever.
Link::WaitWatch Line::Watch() {
  WaitWatch watch;
  if (!Attached()) return watch;
  if (!CarrierUp()) {
    watch.gone = true;
    return watch;
  }
  watch.input_fd = in_fd_;
  if (!socket_ && out_fd_ != in_fd_ && !output_dead_) watch.output_fd = out_fd_;
  return watch;
}

void Line::TakeWaitEvents(bool readable, bool output_hung_up) {
  if (!Attached()) return;
  if (output_hung_up) KillOutput();
  if (readable) ReadAvailable();
}

void Line::InputMayHaveCome() { dry_ = false; }

void Line::Finish(int limit_ms) {
  SendPendingWithin(limit_ms);
  Detach();
}

// --- Host side -------------------------------------------------------------------

void Line::Attach(int in_fd, int out_fd, LineKind kind, bool owned, LineCoding coding) {
  Detach();
  if (kind == LineKind::kNone) return;
  kind_ = kind;
  in_fd_ = in_fd;
  out_fd_ = out_fd;
  owned_ = owned;
  carrier_ = fcntl(in_fd, F_GETFL) >= 0 && fcntl(out_fd, F_GETFL) >= 0;
  socket_ = IsSocketFd(in_fd) && IsSocketFd(out_fd);
  modem_ = kind == LineKind::kDevice && HasModemLines(in_fd);
  if (carrier_) ChangeModes();
  // Telnet stays below a change of character set: its escaping applies to
  // the bytes that really leave.
  telnet_ = coding.telnet ? std::make_unique<TelnetCodec>() : nullptr;
  if (coding.utf8) utf8_ = std::make_unique<Utf8OutputCodec>(telnet_.get());
  else if (coding.utf8_auto) choice_ = std::make_unique<CharsetChoice>(telnet_.get());
  if (utf8_) SetCodec(utf8_.get());
  else if (choice_) SetCodec(choice_.get());
  else if (telnet_) SetCodec(telnet_.get());
}

void Line::Detach() {
  if (!Attached()) return;
  RestoreModes();
  if (owned_) {
    close(in_fd_);
    if (out_fd_ != in_fd_) close(out_fd_);
  }
  kind_ = LineKind::kNone;
  in_fd_ = out_fd_ = -1;
  owned_ = socket_ = modem_ = carrier_ = output_dead_ = dry_ = false;
  transmit_.clear();
  wire_.clear();
  receive_.clear();
  receive_pos_ = 0;
  codec_ = nullptr;
  layout_.reset();
  telnet_.reset();
  utf8_.reset();
  choice_.reset();
}

void Line::SendPendingWithin(int limit_ms) {
  if (!Attached()) return;
  SendWire(std::max(limit_ms, 0), false);
}

void Line::Pump() {
  if (!Attached()) return;
  ReadAvailable();
  CheckOutputSide();
}

bool Line::CarrierNow() { return Attached() && CarrierUp(); }

void Line::SetCodec(LineCodec* codec) {
  if (!Attached()) return;
  codec_ = codec;
  if (codec) codec->Start(wire_);
}
