// Finding CR and LF bytes: the one search every line of a display file
// needs, done many bytes at a time where the processor allows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// A bit for each CR (13) or LF (10) among the sixteen bytes at p, the
// first byte the lowest bit. These two are inlined even in a build for
// size: as calls they took more of sending 50 MB of ANSI art than the
// telnet layer's escaping did.
[[gnu::always_inline]] inline std::uint32_t CrLfBits16(const char* p) {
#if defined(__SSE2__)
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\r')),
                                    _mm_cmpeq_epi8(block, _mm_set1_epi8('\n')));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(hits));
#else
  std::uint32_t bits = 0;
  for (int i = 0; i < 16; ++i)
    if (p[i] == '\r' || p[i] == '\n') bits |= std::uint32_t{1} << i;
  return bits;
#endif
}

// A bit for each CR or LF among the sixty-four bytes at p, of which
// `avail` are there (past them the bytes read as 0).
[[gnu::always_inline]] inline std::uint64_t CrLfBits64(const char* p, std::size_t avail) {
  if (avail >= 64)
    return std::uint64_t{CrLfBits16(p)} | std::uint64_t{CrLfBits16(p + 16)} << 16 |
           std::uint64_t{CrLfBits16(p + 32)} << 32 | std::uint64_t{CrLfBits16(p + 48)} << 48;
  std::uint64_t hits = 0;
  for (std::size_t part = 0; part < 64 && part < avail; part += 16) {
    std::uint64_t bits;
    if (part + 16 <= avail) {
      bits = CrLfBits16(p + part);
    } else {
      char tail[16] = {};
      std::memcpy(tail, p + part, avail - part);
      bits = CrLfBits16(tail);
    }
    hits |= bits << part;
  }
  return hits;
}

// A bit for each byte equal to c among the sixteen at p.
[[gnu::always_inline]] inline std::uint64_t ByteBits16(const char* p, char c) {
#if defined(__SSE2__)
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(c))));
#else
  std::uint64_t bits = 0;
  for (int i = 0; i < 16; ++i)
    if (p[i] == c) bits |= std::uint64_t{1} << i;
  return bits;
#endif
}

// A bit for each CR and, apart, for each LF among the sixty-four bytes at
// p (all of them there). Written out four times over: as a loop in a build
// for size it took a third of the walk over a display file's line ends.
[[gnu::always_inline]] inline void CrAndLfBits64(const char* p, std::uint64_t& cr, std::uint64_t& lf) {
  cr = ByteBits16(p, '\r') | ByteBits16(p + 16, '\r') << 16 | ByteBits16(p + 32, '\r') << 32 |
       ByteBits16(p + 48, '\r') << 48;
  lf = ByteBits16(p, '\n') | ByteBits16(p + 16, '\n') << 16 | ByteBits16(p + 32, '\n') << 32 |
       ByteBits16(p + 48, '\n') << 48;
}

// 256 bytes of text whose line ends are pairs of one kind alone, CR LF or
// LF CR, each half of it ending a line (so none of its lines is longer
// than 255 bytes): every first byte of the kind in it has the second after
// it, every second byte the first before it (the byte before the chunk
// counts), and its last byte is no first byte.
struct PairedChunk {
  bool paired = false;
  bool turned = false;       // its pairs are LF CR
  std::uint16_t pairs = 0;   // its line ends
  std::uint8_t last_end = 0;  // where the second byte of its last pair stands in it
};
constexpr std::size_t kPairedChunk = 256;

// Fills out[0, count) for the chunks of 256 bytes at data (data[-1] is
// read too) and answers true, thirty-two bytes at a time where the
// processor has AVX2; false, with nothing filled, where it has not.
bool FindPairedChunks(const char* data, std::size_t count, PairedChunk* out);

// Each CR of data[0, n) made an LF and each LF a CR: in a chunk of LF CR
// pairs alone, each pair turned round.
void SwapCrAndLf(char* data, std::size_t n);

// The bits set in x. Without a processor's own count (a build for any
// x86-64) the compiler's is a library call for each sixty-four bytes
// walked, a seventh of the walk's time over 50 MB of ANSI art (perf).
[[gnu::always_inline]] inline int BitCount64(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555u;
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
  return static_cast<int>((x * 0x0101010101010101u) >> 56);
}

// Where the first CR (13) or LF (10) of data[from, n) stands; n when there
// is none.
inline std::size_t FindCrOrLf(const char* data, std::size_t from, std::size_t n) {
  std::size_t i = from;
  for (; i + 16 <= n; i += 16)
    if (const std::uint32_t hits = CrLfBits16(data + i)) return i + static_cast<std::size_t>(__builtin_ctz(hits));
  for (; i < n; ++i)
    if (data[i] == '\r' || data[i] == '\n') return i;
  return n;
}

// The CR and LF bytes of data[0, n) one after another, marked sixty-four
// bytes at a time, so that a buffer of short lines costs one pass over its
// bytes and a few instructions a line.
class CrLfScanner {
 public:
  CrLfScanner(const char* data, std::size_t n) : data_(data), n_(n) { Mark(0); }

  // The first CR or LF at or after `from`; n when there is none. Each call's
  // `from` is at least the last one's.
  std::size_t NextFrom(std::size_t from) {
    for (;;) {
      if (from < block_ + 64) {
        const std::uint64_t ahead = hits_ & (~std::uint64_t{0} << (from - block_));
        if (ahead != 0) return block_ + static_cast<std::size_t>(__builtin_ctzll(ahead));
        from = block_ + 64;
      }
      if (from >= n_) return n_;
      Mark(from - from % 64);
    }
  }

 private:
  // hits_ for the block that starts at `block`; past n the bytes read as 0.
  void Mark(std::size_t block) {
    block_ = block;
    hits_ = CrLfBits64(data_ + block, n_ - block);
  }

  const char* data_;
  std::size_t n_;
  std::size_t block_ = 0;
  std::uint64_t hits_ = 0;
};

// Whether data[0, n) holds an LF (10) directly followed by a CR (13).
inline bool HoldsLfCr(const char* data, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  // Sixty-four bytes a step, one branch for all four blocks: each piece of
  // a display file is looked through before it is sent. The C library's
  // memmem of "\n\r" made 50 MB of ANSI art on a socket pair take 48 ms
  // against this one's 20 (cat: 15), past the goal of twice cat's time.
  for (; i + 65 <= n; i += 64) {
    __m128i pairs = _mm_setzero_si128();
    for (std::size_t k = 0; k < 64; k += 16) {
      const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + k));
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + k + 1));
      pairs = _mm_or_si128(pairs, _mm_and_si128(_mm_cmpeq_epi8(here, lf), _mm_cmpeq_epi8(next, cr)));
    }
    if (_mm_movemask_epi8(pairs) != 0) return true;
  }
  for (; i + 17 <= n; i += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 1));
    if (_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, lf), _mm_cmpeq_epi8(next, cr))) != 0) return true;
  }
#endif
  for (; i + 1 < n; ++i)
    if (data[i] == '\n' && data[i + 1] == '\r') return true;
  return false;
}
