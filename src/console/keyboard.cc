#include "console/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "os/clock.h"

namespace {

// A scripted local call may feed a large file (or an endless device) as
// keys: the queue is topped up to this size, not filled with all of it.
constexpr std::size_t kQueueHigh = 4096;
constexpr std::size_t kReadChunk = 1024;

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  int n;
  do {
    n = poll(&p, 1, 0);
  } while (n < 0 && errno == EINTR);
  return n > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace

void Keyboard::Compact() {
  if (head_ == 0) return;
  if (head_ < queue_.size() && head_ < queue_.size() / 2) return;
  queue_.erase(0, head_);
  head_ = 0;
}

void Keyboard::Take(const std::string& bytes) {
  if (terminal_) {
    KeyDecoderFeed(decoder_, bytes, ClockMonotonicMs(), queue_);
  } else {
    queue_ += bytes;
  }
}

// The source has nothing more to give (end of file, hang-up, error).
void Keyboard::Finish() {
  if (terminal_) {
    // Whatever was pending can no longer be completed.
    const std::int64_t late = decoder_.pending_since_ms + kEscapeTimeoutMs;
    KeyDecoderExpire(decoder_, late, queue_);
  }
  script_done_ = !terminal_;
  fd_ = -1;
  decoder_ = KeyDecoder{};
}

// One read of at most size bytes; false when nothing more is to be had now.
bool Keyboard::ReadOnce(std::size_t size) {
  if (!Readable(fd_)) return false;
  char buf[kReadChunk];
  ssize_t n = read(fd_, buf, size < sizeof buf ? size : sizeof buf);
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return false;
  if (n <= 0) {
    Finish();
    return false;
  }
  Take(std::string(buf, static_cast<std::size_t>(n)));
  return true;
}

void Keyboard::ExpireStale() {
  if (terminal_ && KeyDecoderPending(decoder_)) KeyDecoderExpire(decoder_, ClockMonotonicMs(), queue_);
}

void Keyboard::Pump() {
  Compact();
  if (!terminal_) {
    // A script types its next key only when the door has taken the last
    // one, so the door's dropping of type-ahead never eats the script.
    if (fd_ >= 0 && Waiting() == 0) ReadOnce(1);
    return;
  }
  while (fd_ >= 0 && Waiting() < kQueueHigh && ReadOnce(kReadChunk)) {
  }
  ExpireStale();
}

bool Keyboard::KeyPressed() {
  Pump();
  return Waiting() > 0;
}

unsigned char Keyboard::ReadKey() {
  if (Waiting() == 0 && !KeyPressed()) return 0;
  return static_cast<unsigned char>(queue_[head_++]);
}

void Keyboard::DiscardWaiting() {
  if (terminal_) Pump();
  queue_.clear();
  head_ = 0;
}

void Keyboard::Inject(const std::string& keys) {
  Compact();
  queue_ += keys;
}

void Keyboard::Attach(int fd, bool terminal) {
  Detach();
  fd_ = fd;
  terminal_ = terminal;
}

// Keys already queued stay: they were typed.
void Keyboard::Detach() {
  fd_ = -1;
  terminal_ = false;
  script_done_ = false;
  decoder_ = KeyDecoder{};
}

// Only what the wait has read tells: reading ahead here would hand the
// script's next key to a discard of type-ahead.
bool Keyboard::ScriptEnded() const { return script_done_ && Waiting() == 0; }

int Keyboard::PendingTimeoutMs() const {
  if (fd_ < 0 || !terminal_ || !KeyDecoderPending(decoder_)) return -1;
  const std::int64_t left = decoder_.pending_since_ms + kEscapeTimeoutMs - ClockMonotonicMs();
  return left > 0 ? static_cast<int>(left) : 0;
}
