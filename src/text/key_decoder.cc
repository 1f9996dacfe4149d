#include "text/key_decoder.h"

#include <cstddef>

namespace {

constexpr char kEsc = 27;
constexpr char kDel = 127;
constexpr char kBackspace = 8;

struct LetterKey {
  char final;
  std::uint8_t scan;
};

struct NumberKey {
  int number;
  std::uint8_t scan;
};

// ESC [ <modifiers> letter
constexpr LetterKey kCsiLetters[] = {
    {'A', 72}, {'B', 80}, {'C', 77}, {'D', 75}, {'H', 71}, {'F', 79},
};

// ESC O letter (application cursor mode and the function keys F1-F4)
constexpr LetterKey kSs3Letters[] = {
    {'A', 72}, {'B', 80}, {'C', 77}, {'D', 75}, {'H', 71}, {'F', 79},
    {'P', 59}, {'Q', 60}, {'R', 61}, {'S', 62},
};

// ESC [ number ~
constexpr NumberKey kCsiNumbers[] = {
    {1, 71},  {2, 82},  {3, 83},  {4, 79},  {5, 73},  {6, 81},
    {7, 71},  {8, 79},  {11, 59}, {12, 60}, {13, 61}, {14, 62},
    {15, 63}, {17, 64}, {18, 65}, {19, 66}, {20, 67}, {21, 68},
};

using Scan = KeySequenceState;
using Verdict = KeySequenceVerdict;

constexpr Verdict kMore{Scan::kMore, 0};
constexpr Verdict kBroken{Scan::kBroken, 0};
constexpr Verdict Done(std::uint8_t scan) { return {Scan::kDone, scan}; }

bool IsParam(char c) { return c >= 0x30 && c <= 0x3F; }
bool IsIntermediate(char c) { return c >= 0x20 && c <= 0x2F; }
bool IsFinal(char c) { return c >= 0x40 && c <= 0x7E; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::uint8_t LetterScan(const LetterKey* table, std::size_t size, char final) {
  for (std::size_t i = 0; i < size; ++i) {
    if (table[i].final == final) return table[i].scan;
  }
  return 0;
}

std::uint8_t NumberScan(const std::string& params) {
  int number = 0;
  for (std::size_t i = 0; i < params.size() && IsDigit(params[i]) && number < 1000; ++i) {
    number = number * 10 + (params[i] - '0');
  }
  for (const NumberKey& key : kCsiNumbers) {
    if (key.number == number) return key.scan;
  }
  return 0;
}

// Modifier parameters (ESC [ 1;5A) are ignored: the plain key. Parameters
// that open with a private marker (<, =, >, ?) belong to reports, not keys.
std::uint8_t CsiScan(const std::string& params, char final) {
  if (!params.empty() && !IsDigit(params[0]) && params[0] != ';') return 0;
  if (final == '~' || final == '^' || final == '@') return NumberScan(params);
  return LetterScan(kCsiLetters, sizeof kCsiLetters / sizeof kCsiLetters[0], final);
}

// The linux console's function keys: ESC [ [ A..E.
Verdict ClassifyConsoleKey(const std::string& p) {
  if (p.size() == 3) return kMore;
  char c = p[3];
  if (c >= 'A' && c <= 'E') return Done(static_cast<std::uint8_t>(59 + (c - 'A')));
  return IsFinal(c) ? Done(0) : kBroken;
}

// p is ESC [ and what followed so far. Every earlier prefix was kMore, so
// only the last byte can end or break the sequence.
Verdict ClassifyCsi(const std::string& p, bool mouse_reports) {
  const std::size_t n = p.size();
  if (n == 2) return kMore;
  if (p[2] == '[') return ClassifyConsoleKey(p);
  if (p[2] == 'M' && mouse_reports) return n < 6 ? kMore : Done(0);  // three raw bytes follow
  std::size_t i = 2;
  while (i < n && IsParam(p[i])) ++i;
  const std::string params = p.substr(2, i - 2);
  // Shifted keys of some terminals end in '$' (ESC [ 2 $).
  if (i < n && p[i] == '$' && !params.empty() && IsDigit(params[0])) return Done(NumberScan(params));
  while (i < n && IsIntermediate(p[i])) ++i;
  if (i == n) return kMore;
  if (!IsFinal(p[i])) return kBroken;
  return Done(CsiScan(params, p[i]));
}

Verdict ClassifySs3(const std::string& p) {
  const std::size_t n = p.size();
  std::size_t i = 2;
  while (i < n && IsParam(p[i])) ++i;
  if (i == n) return kMore;
  if (!IsFinal(p[i])) return kBroken;
  return Done(LetterScan(kSs3Letters, sizeof kSs3Letters / sizeof kSs3Letters[0], p[i]));
}

bool IsStale(const KeyDecoder& d, std::int64_t now_ms) {
  return now_ms - d.pending_since_ms >= kEscapeTimeoutMs;
}

// A byte outside any sequence.
void FeedPlain(KeyDecoder& d, char c, std::int64_t now_ms, std::string& out) {
  if (c == kEsc) {
    d.pending.assign(1, kEsc);
    d.pending_since_ms = now_ms;
  } else if (c == kDel) {
    out += kBackspace;  // a terminal's backspace key sends DEL
  } else if (c != 0) {
    out += c;
  }
}

void EmitKey(std::uint8_t scan, std::string& out) {
  if (scan == 0) return;
  out += '\0';
  out += static_cast<char>(scan);
}

// Swallowing an overlong sequence: its final byte ends it; a byte that
// cannot belong to it ends it too and is taken on its own.
bool FeedDiscarding(KeyDecoder& d, char c, std::int64_t now_ms) {
  if (IsParam(c) || IsIntermediate(c)) {
    d.pending_since_ms = now_ms;
    return true;
  }
  d.discarding = false;
  return IsFinal(c);
}

void FeedByte(KeyDecoder& d, char c, std::int64_t now_ms, std::string& out) {
  if (d.discarding && FeedDiscarding(d, c, now_ms)) return;
  if (d.pending.empty()) return FeedPlain(d, c, now_ms, out);
  if (d.pending.size() == 1 && c != '[' && c != 'O') {
    out += kEsc;  // ESC then an ordinary key: two keys
    d.pending.clear();
    return FeedPlain(d, c, now_ms, out);
  }
  d.pending += c;
  d.pending_since_ms = now_ms;
  const Verdict v = KeySequenceClassify(d.pending, true);
  if (v.state == Scan::kMore) {
    if (d.pending.size() < kKeySequenceMax) return;
    d.discarding = true;
  } else if (v.state == Scan::kDone) {
    EmitKey(v.scan, out);
  }
  d.pending.clear();
  if (v.state == Scan::kBroken) FeedPlain(d, c, now_ms, out);
}

}  // namespace

KeySequenceVerdict KeySequenceClassify(const std::string& sequence, bool mouse_reports) {
  if (sequence.size() < 2) return kMore;
  if (sequence[1] == '[') return ClassifyCsi(sequence, mouse_reports);
  return sequence[1] == 'O' ? ClassifySs3(sequence) : kBroken;
}

void KeyDecoderFeed(KeyDecoder& d, const std::string& bytes, std::int64_t now_ms, std::string& out) {
  KeyDecoderExpire(d, now_ms, out);
  for (char c : bytes) FeedByte(d, c, now_ms, out);
}

// ESC alone, or ESC and one introducer with nothing after, was typed by
// hand; a longer remnant is a sequence cut short and goes whole.
void KeyDecoderExpire(KeyDecoder& d, std::int64_t now_ms, std::string& out) {
  if (!KeyDecoderPending(d) || !IsStale(d, now_ms)) return;
  if (d.pending.size() == 1 || d.pending.size() == 2) out += d.pending;
  d.pending.clear();
  d.discarding = false;
}

bool KeyPositionReport(const std::string& sequence, int& row, int& column) {
  const std::size_t size = sequence.size();
  if (size < 4 || sequence[0] != kEsc || sequence[1] != '[' || sequence[size - 1] != 'R') return false;
  int numbers[2] = {0, 0};
  int index = 0, digits = 0;
  for (std::size_t i = 2; i + 1 < size; ++i) {
    const char c = sequence[i];
    if (c == ';' && index == 0) {
      index = 1;
      digits = 0;
    } else if (IsDigit(c) && ++digits <= 4) {
      numbers[index] = numbers[index] * 10 + (c - '0');
    } else {
      return false;
    }
  }
  if (index != 1) return false;
  row = numbers[0] == 0 ? 1 : numbers[0];
  column = numbers[1] == 0 ? 1 : numbers[1];
  return true;
}
