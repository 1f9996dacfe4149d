#include "line/telnet_codec.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

#include "os/process_info.h"

using namespace telnet;

namespace {

using Reading = TelnetCodec::Reading;
using Agreement = TelnetCodec::Agreement;

// --- The reader's table ----------------------------------------------------

// What a byte means to the reader.
enum ByteClass : std::uint8_t { kOther, kCr, kNul, kLf, kIacByte, kVerb, kSbByte, kSeByte, kClasses };

ByteClass ClassOf(std::uint8_t b) {
  switch (b) {
    case '\r': return kCr;
    case '\0': return kNul;
    case '\n': return kLf;
    case kIac: return kIacByte;
    case kWill: case kWont: case kDo: case kDont: return kVerb;
    case kSb: return kSbByte;
    case kSe: return kSeByte;
    default: return kOther;
  }
}

// What the reader does with a byte: pass it to the door, drop it, keep it as
// the verb of a negotiation, or take it as the option of one.
enum class Action : std::uint8_t { kPass, kDrop, kVerb, kNegotiate };

struct Step {
  Reading next;
  Action action;
};

constexpr int kReadings = 6;
constexpr Reading kData = Reading::kData, kAfterCr = Reading::kAfterCr, kCommand = Reading::kCommand,
                  kOption = Reading::kOption, kSub = Reading::kSub, kSubCommand = Reading::kSubCommand;
constexpr Step P(Reading r) { return {r, Action::kPass}; }
constexpr Step D(Reading r) { return {r, Action::kDrop}; }
constexpr Step V{kOption, Action::kVerb};
constexpr Step N{kData, Action::kNegotiate};

// Rows: readings; columns: byte classes
// (other, CR, NUL, LF, IAC, WILL/WONT/DO/DONT, SB, SE).
constexpr Step kTable[kReadings][kClasses] = {
    // Data: everything but IAC is the caller's; a CR may have a NUL or LF
    // behind it that is not.
    {P(kData), P(kAfterCr), P(kData), P(kData), D(kCommand), P(kData), P(kData), P(kData)},
    // After CR: NUL and LF go; another CR is a key of its own.
    {P(kData), P(kAfterCr), D(kData), D(kData), D(kCommand), P(kData), P(kData), P(kData)},
    // After IAC: IAC is a data byte 255; other commands carry nothing.
    {D(kData), D(kData), D(kData), D(kData), P(kData), V, D(kSub), D(kData)},
    // After a verb: any byte is its option.
    {N, N, N, N, N, N, N, N},
    // Inside a sub-negotiation: nothing reaches the door.
    {D(kSub), D(kSub), D(kSub), D(kSub), D(kSubCommand), D(kSub), D(kSub), D(kSub)},
    // IAC inside it: SE ends it, IAC is an escaped 255 in it; a verb means the
    // caller never ended it, and its negotiation counts.
    {D(kData), D(kData), D(kData), D(kData), D(kSub), V, D(kSub), D(kData)},
};

// --- Options -----------------------------------------------------------------

// The options the door takes part in: ours, when the door will do it;
// theirs, when the door wants the caller to.
struct OptionRule {
  std::uint8_t option;
  bool ours;
  bool theirs;
};

constexpr OptionRule kOptions[] = {
    {kBinary, true, true},
    {kEcho, true, false},  // the door echoes; a caller's echo would double it
    {kSuppressGoAhead, true, true},
};

const OptionRule* RuleOf(std::uint8_t option) {
  for (const OptionRule& rule : kOptions)
    if (rule.option == option) return &rule;
  return nullptr;
}

void Say(std::string& out, std::uint8_t verb, std::uint8_t option) {
  out += static_cast<char>(kIac);
  out += static_cast<char>(verb);
  out += static_cast<char>(option);
}

// The other end offers (WILL) or asks (DO) to switch an option on. Only a
// change of state is answered: a yes to an offer of ours that is awaited,
// a repeat of what is in force, or a repeat of what was refused before,
// needs no word. An end that offers again whatever it is refused thus
// hears no for it only once.
void Offered(Agreement& side, bool wanted, std::uint8_t yes, std::uint8_t no, std::uint8_t option,
             std::string& reply) {
  switch (side) {
    case Agreement::kYes: case Agreement::kRefused: return;
    case Agreement::kAsked: side = Agreement::kYes; return;
    case Agreement::kNo: break;
  }
  side = wanted ? Agreement::kYes : Agreement::kRefused;
  Say(reply, wanted ? yes : no, option);
}

// The other end switches an option off (WONT, DONT), or turns down an
// offer of ours; only one that was on needs the acknowledgement.
void Withdrawn(Agreement& side, std::uint8_t ack, std::uint8_t option, std::string& reply) {
  if (side == Agreement::kYes) Say(reply, ack, option);
  if (side != Agreement::kRefused) side = Agreement::kNo;
}

// A bit for each byte 255 among the sixteen at p, and for each CR unless
// in binary; the first byte the lowest bit.
std::uint32_t SpecialBits16(const char* p, bool binary) {
#if defined(__SSE2__)
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i hits = _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(kIac)));
  if (!binary) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8('\r')));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(hits));
#else
  std::uint32_t bits = 0;
  for (int i = 0; i < 16; ++i)
    if (p[i] == static_cast<char>(kIac) || (!binary && p[i] == '\r')) bits |= std::uint32_t{1} << i;
  return bits;
#endif
}

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#define OYEZ_EXPAND_BLOCKS 1

// For each mask of eight bytes that must be followed by one of their own
// (bit k: byte k), a shuffle that repeats those bytes, which bytes of the
// result are the repeats, and how long the result is.
struct Expansion {
  char shuffle[16];
  char repeat[16];
  int size;
};

struct ExpansionTable {
  Expansion of[256];
  constexpr ExpansionTable() : of() {
    for (int mask = 0; mask < 256; ++mask) {
      Expansion& e = of[mask];
      int at = 0;
      for (int k = 0; k < 8; ++k) {
        e.shuffle[at] = static_cast<char>(k);
        e.repeat[at++] = 0;
        if (mask & (1 << k)) {
          e.shuffle[at] = static_cast<char>(k);
          e.repeat[at++] = static_cast<char>(-1);
        }
      }
      e.size = at;
      for (; at < 16; ++at) {
        e.shuffle[at] = static_cast<char>(0x80);  // a zero
        e.repeat[at] = 0;
      }
    }
  }
};

constexpr ExpansionTable kExpansions;

// Eight bytes (the low half of half) with the ones in mask repeated: a
// repeated 255 stays 255, a repeated CR becomes the NUL that keeps it bare.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline char* PutExpanded(char* to, __m128i half,
                                                                                unsigned mask) {
  const Expansion& e = kExpansions.of[mask];
  const __m128i out = _mm_shuffle_epi8(half, _mm_loadu_si128(reinterpret_cast<const __m128i*>(e.shuffle)));
  const __m128i repeats = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e.repeat));
  const __m128i nul = _mm_and_si128(repeats, _mm_cmpeq_epi8(out, _mm_set1_epi8('\r')));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_andnot_si128(nul, out));
  return to + e.size;
}

// Kept for the one path a caller feels, a large display file over telnet.
// Thirty-two bytes at a time: a block with nothing to escape is stored as
// it is, one with a 255 or a CR with no LF after it (in binary: a 255)
// gets each such byte's second byte from a shuffle, eight bytes at a time.
// Reads one byte beyond each block, so it stops thirty-three short of n.
// A block's stores reach at most 64 bytes past the wire form of the
// blocks before it: within twice the bytes read to the block's end. Where
// it stopped in the input.
template <bool kBinaryOn>
[[gnu::always_inline]] __attribute__((target("avx2"))) inline std::size_t EncodeBlocksIn(const char* in,
                                                                                         std::size_t n,
                                                                                         char*& wire) {
  char* to = wire;  // a local the stores cannot alias
  std::size_t i = 0;
  for (; i + 33 <= n; i += 32) {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    __m256i special = _mm256_cmpeq_epi8(block, _mm256_set1_epi8(static_cast<char>(kIac)));
    if (!kBinaryOn) {
      const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 1));
      const __m256i bare = _mm256_andnot_si256(_mm256_cmpeq_epi8(after, _mm256_set1_epi8('\n')),
                                               _mm256_cmpeq_epi8(block, _mm256_set1_epi8('\r')));
      special = _mm256_or_si256(special, bare);
    }
    const auto bits = static_cast<unsigned>(_mm256_movemask_epi8(special));
    if (bits == 0) {  // most blocks of text: as they are
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), block);
      to += 32;
      continue;
    }
    const __m128i low = _mm256_castsi256_si128(block), high = _mm256_extracti128_si256(block, 1);
    to = PutExpanded(to, low, bits & 0xff);
    to = PutExpanded(to, _mm_srli_si128(low, 8), (bits >> 8) & 0xff);
    to = PutExpanded(to, high, (bits >> 16) & 0xff);
    to = PutExpanded(to, _mm_srli_si128(high, 8), bits >> 24);
  }
  wire = to;
  return i;
}

// 50 MB of ANSI art (one byte in forty a 255) is escaped in 5.9 ms here,
// against 8.2 ms sixteen bytes at a time with the same shuffles and 16 ms
// with the plain loop below alone; cat sends it in 16-24 ms.
__attribute__((target("avx2"))) std::size_t EncodeBlocks(const char* in, std::size_t n, char*& wire, bool binary) {
  const std::size_t done = binary ? EncodeBlocksIn<true>(in, n, wire) : EncodeBlocksIn<false>(in, n, wire);
  // The compiler leaves the upper halves of the registers set when it
  // returns from a function built for AVX2 alone, and the sixteen-byte
  // loop that follows runs many times slower until they are cleared.
  _mm256_zeroupper();
  return done;
}
#endif

}  // namespace

TelnetCodec::TelnetCodec(bool shuffles) : shuffles_(shuffles) {
  std::fill(std::begin(ours_), std::end(ours_), Agreement::kNo);
  std::fill(std::begin(theirs_), std::end(theirs_), Agreement::kNo);
}

void TelnetCodec::Start(std::string& wire) {
  for (const OptionRule& rule : kOptions) {
    if (rule.ours && ours_[rule.option] == Agreement::kNo) {
      ours_[rule.option] = Agreement::kAsked;
      Say(wire, kWill, rule.option);
    }
    if (rule.theirs && theirs_[rule.option] == Agreement::kNo) {
      theirs_[rule.option] = Agreement::kAsked;
      Say(wire, kDo, rule.option);
    }
  }
}

bool TelnetCodec::OursOn(std::uint8_t option) const { return ours_[option] == Agreement::kYes; }
bool TelnetCodec::TheirsOn(std::uint8_t option) const { return theirs_[option] == Agreement::kYes; }

void TelnetCodec::Encode(const char* door_bytes, std::size_t n, std::string& wire) {
  const std::size_t at = wire.size();
  wire.resize(at + WireRoom(n));
  const char* end = EncodeInto(door_bytes, n, &wire[at]);
  wire.resize(static_cast<std::size_t>(end - wire.data()));
}

// Each sixteen bytes are copied whole, with a break at each 255 and CR (in
// binary: each 255) for what goes after it. Every store stays within
// twice the bytes read so far, 32 ahead of the end of the input.
char* TelnetCodec::EncodeInto(const char* door_bytes, std::size_t n, char* to) {
  const bool binary = OursOn(kBinary);
  std::size_t i = 0;
#ifdef OYEZ_EXPAND_BLOCKS
  if (shuffles_ && ProcessorHasAvx2()) i = EncodeBlocks(door_bytes, n, to, binary);
#endif
  for (; i + 32 <= n; i += 16) {
    const char* from = door_bytes + i;
    for (std::uint32_t bits = SpecialBits16(from, binary); bits != 0; bits &= bits - 1) {
      const char* hit = door_bytes + i + __builtin_ctz(bits);
      std::memcpy(to, from, 16);  // the bytes up to hit are the ones kept
      to += hit + 1 - from;
      from = hit + 1;
      if (*hit == static_cast<char>(kIac)) *to++ = *hit;
      else if (hit[1] != '\n') *to++ = '\0';
    }
    std::memcpy(to, from, 16);
    to += door_bytes + i + 16 - from;
  }
  for (; i < n; ++i) {
    const char c = door_bytes[i];
    *to++ = c;
    if (c == static_cast<char>(kIac)) *to++ = c;
    else if (c == '\r' && !binary && (i + 1 == n || door_bytes[i + 1] != '\n')) *to++ = '\0';
  }
  return to;
}

void TelnetCodec::Decode(const char* bytes, std::size_t n, std::string& data, std::string& reply) {
  for (std::size_t i = 0; i < n; ++i) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    const Step step = kTable[static_cast<int>(reading_)][ClassOf(b)];
    reading_ = step.next;
    switch (step.action) {
      case Action::kPass: data += static_cast<char>(b); break;
      case Action::kDrop: break;
      case Action::kVerb: verb_ = b; break;
      case Action::kNegotiate: Negotiate(b, reply); break;
    }
  }
}

void TelnetCodec::Negotiate(std::uint8_t option, std::string& reply) {
  const OptionRule* rule = RuleOf(option);
  switch (verb_) {
    case kWill: Offered(theirs_[option], rule && rule->theirs, kDo, kDont, option, reply); break;
    case kDo: Offered(ours_[option], rule && rule->ours, kWill, kWont, option, reply); break;
    case kWont: Withdrawn(theirs_[option], kDont, option, reply); break;
    case kDont: Withdrawn(ours_[option], kWont, option, reply); break;
    default: break;
  }
}
