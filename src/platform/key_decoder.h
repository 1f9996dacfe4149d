// Terminal input to PC keys: escape sequences of the common terminals become
// NUL and a scan code; anything unknown is dropped whole, never passed on
// as stray bytes. A sequence may arrive split across reads.
#pragma once

#include <cstdint>
#include <string>

struct KeyDecoder {
  std::string pending;       // bytes of an escape sequence not yet complete
  std::int64_t pending_since_ms = 0;  // when the latest of them arrived
  bool discarding = false;   // inside a sequence too long to keep: dropped up to its end
};

// True while a sequence is incomplete (KeyDecoderExpire has work to do).
inline bool KeyDecoderPending(const KeyDecoder& d) { return d.discarding || !d.pending.empty(); }

// Feeds bytes read at time now_ms; appends the decoded keys to out.
void KeyDecoderFeed(KeyDecoder& d, const std::string& bytes, std::int64_t now_ms, std::string& out);

// Gives up a pending sequence older than the limit: a lone ESC becomes 27.
void KeyDecoderExpire(KeyDecoder& d, std::int64_t now_ms, std::string& out);

inline constexpr int kEscapeTimeoutMs = 50;
