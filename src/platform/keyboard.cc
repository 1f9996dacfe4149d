#include "platform/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "platform/clock.h"
#include "platform/key_decoder.h"

namespace {

// A scripted local call may feed a large file (or an endless device) as
// keys: the queue is topped up to this size, not filled with all of it.
constexpr std::size_t kQueueHigh = 4096;
constexpr std::size_t kReadChunk = 1024;

struct Keyboard {
  int fd = -1;             // -1: no source, or the source is done
  bool terminal = false;
  bool script_done = false;  // a script source has come to its end
  KeyDecoder decoder;
  std::string queue;       // keys waiting, oldest first, from head on
  std::size_t head = 0;
};

Keyboard& Kb() {
  static Keyboard kb;
  return kb;
}

std::size_t Waiting(const Keyboard& kb) { return kb.queue.size() - kb.head; }

void Compact(Keyboard& kb) {
  if (kb.head == 0) return;
  if (kb.head < kb.queue.size() && kb.head < kb.queue.size() / 2) return;
  kb.queue.erase(0, kb.head);
  kb.head = 0;
}

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  int n;
  do {
    n = poll(&p, 1, 0);
  } while (n < 0 && errno == EINTR);
  return n > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void Take(Keyboard& kb, const std::string& bytes) {
  if (kb.terminal) {
    KeyDecoderFeed(kb.decoder, bytes, ClockMonotonicMs(), kb.queue);
  } else {
    kb.queue += bytes;
  }
}

// The source has nothing more to give (end of file, hang-up, error).
void Finish(Keyboard& kb) {
  if (kb.terminal) {
    // Whatever was pending can no longer be completed.
    const std::int64_t late = kb.decoder.pending_since_ms + kEscapeTimeoutMs;
    KeyDecoderExpire(kb.decoder, late, kb.queue);
  }
  kb.script_done = !kb.terminal;
  kb.fd = -1;
  kb.decoder = KeyDecoder{};
}

// One read of at most size bytes; false when nothing more is to be had now.
bool ReadOnce(Keyboard& kb, std::size_t size) {
  if (!Readable(kb.fd)) return false;
  char buf[kReadChunk];
  ssize_t n = read(kb.fd, buf, size < sizeof buf ? size : sizeof buf);
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return false;
  if (n <= 0) {
    Finish(kb);
    return false;
  }
  Take(kb, std::string(buf, static_cast<std::size_t>(n)));
  return true;
}

void ExpireStale(Keyboard& kb) {
  if (kb.terminal && KeyDecoderPending(kb.decoder)) {
    KeyDecoderExpire(kb.decoder, ClockMonotonicMs(), kb.queue);
  }
}

}  // namespace

void KeyboardPump() {
  Keyboard& kb = Kb();
  Compact(kb);
  if (!kb.terminal) {
    // A script types its next key only when the door has taken the last
    // one, so the door's dropping of type-ahead never eats the script.
    if (kb.fd >= 0 && Waiting(kb) == 0) ReadOnce(kb, 1);
    return;
  }
  while (kb.fd >= 0 && Waiting(kb) < kQueueHigh && ReadOnce(kb, kReadChunk)) {
  }
  ExpireStale(kb);
}

bool KeyboardKeyPressed() {
  KeyboardPump();
  return Waiting(Kb()) > 0;
}

unsigned char KeyboardReadKey() {
  Keyboard& kb = Kb();
  if (Waiting(kb) == 0 && !KeyboardKeyPressed()) return 0;
  return static_cast<unsigned char>(kb.queue[kb.head++]);
}

void KeyboardDiscardWaiting() {
  Keyboard& kb = Kb();
  if (kb.terminal) KeyboardPump();
  kb.queue.clear();
  kb.head = 0;
}

void KeyboardInject(const std::string& keys) {
  Keyboard& kb = Kb();
  Compact(kb);
  kb.queue += keys;
}

void KeyboardAttach(int fd, bool terminal) {
  KeyboardDetach();
  Keyboard& kb = Kb();
  kb.fd = fd;
  kb.terminal = terminal;
}

// Keys already queued stay: they were typed.
void KeyboardDetach() {
  Keyboard& kb = Kb();
  kb.fd = -1;
  kb.terminal = false;
  kb.script_done = false;
  kb.decoder = KeyDecoder{};
}

int KeyboardFd() { return Kb().fd; }

// Only what the wait has read tells: reading ahead here would hand the
// script's next key to a discard of type-ahead.
bool KeyboardScriptEnded() {
  const Keyboard& kb = Kb();
  return kb.script_done && Waiting(kb) == 0;
}

int KeyboardPendingTimeoutMs() {
  const Keyboard& kb = Kb();
  if (kb.fd < 0 || !kb.terminal || !KeyDecoderPending(kb.decoder)) return -1;
  const std::int64_t left = kb.decoder.pending_since_ms + kEscapeTimeoutMs - ClockMonotonicMs();
  return left > 0 ? static_cast<int>(left) : 0;
}
