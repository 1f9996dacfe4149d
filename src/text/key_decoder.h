// Terminal input to PC keys: escape sequences of the common terminals become
// NUL and a scan code; anything unknown is dropped whole, never passed on
// as stray bytes. A sequence may arrive split across reads.
#pragma once

#include <cstddef>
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

// Longest sequence kept whole; anything longer is swallowed up to its final
// byte.
inline constexpr std::size_t kKeySequenceMax = 32;

// Where a sequence stands: ESC, its introducer ('[' or 'O') and what has
// followed so far, of which only the last byte is new (every shorter prefix
// was kMore). kDone with its PC scan code, or 0 for a whole sequence that is
// no PC key; kBroken when the last byte cannot belong to it (that byte is
// then a key of its own; an ESC followed by anything but an introducer is
// an ESC alone). With mouse_reports, ESC [ M carries three raw
// bytes after it (a terminal whose mouse reporting is on).
enum class KeySequenceState { kMore, kDone, kBroken };
struct KeySequenceVerdict {
  KeySequenceState state;
  std::uint8_t scan;
};
KeySequenceVerdict KeySequenceClassify(const std::string& sequence, bool mouse_reports);

// A terminal's answer to a cursor position request, ESC [ row ; column R,
// whole and nothing else: true with the row and the column (each at most
// 9999; an empty number counts as 1).
bool KeyPositionReport(const std::string& sequence, int& row, int& column);
