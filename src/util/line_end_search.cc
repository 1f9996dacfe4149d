#include "util/line_end_search.h"

#include "os/process_info.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__)
#include <immintrin.h>

namespace {

// The second bytes of pairs among the thirty-two bytes at p, with what
// they say of the chunk: odd gathers each second byte with no first before
// it and each first byte with no second after it, count counts the second
// bytes in each byte's lane.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i SecondsAt(const char* p, __m256i first,
                                                                               __m256i second, __m256i& odd,
                                                                               __m256i& count) {
  const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1));
  const __m256i seconds = _mm256_cmpeq_epi8(here, second);
  odd = _mm256_or_si256(odd, _mm256_xor_si256(seconds, _mm256_cmpeq_epi8(before, first)));
  count = _mm256_sub_epi8(count, seconds);
  return seconds;
}

// Written out in full: as a loop in a build for size, its vectors went
// through memory and it took as long as the walk it spares.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline PairedChunk PairedChunkAt(const char* p, bool turned) {
  const char first_byte = turned ? '\n' : '\r';
  const __m256i first = _mm256_set1_epi8(first_byte), second = _mm256_set1_epi8(turned ? '\r' : '\n');
  __m256i odd = _mm256_setzero_si256(), count = _mm256_setzero_si256();
  const __m256i s0 = SecondsAt(p, first, second, odd, count), s1 = SecondsAt(p + 32, first, second, odd, count);
  const __m256i s2 = SecondsAt(p + 64, first, second, odd, count), s3 = SecondsAt(p + 96, first, second, odd, count);
  const __m256i s4 = SecondsAt(p + 128, first, second, odd, count), s5 = SecondsAt(p + 160, first, second, odd, count);
  const __m256i s6 = SecondsAt(p + 192, first, second, odd, count), s7 = SecondsAt(p + 224, first, second, odd, count);
  const __m256i first_half = _mm256_or_si256(_mm256_or_si256(s0, s1), _mm256_or_si256(s2, s3));
  const __m256i second_half = _mm256_or_si256(_mm256_or_si256(s4, s5), _mm256_or_si256(s6, s7));
  PairedChunk c;
  c.turned = turned;
  c.paired = _mm256_testz_si256(odd, odd) && !_mm256_testz_si256(first_half, first_half) &&
             !_mm256_testz_si256(second_half, second_half) && p[kPairedChunk - 1] != first_byte;
  if (!c.paired) return c;
  const __m256i sums = _mm256_sad_epu8(count, _mm256_setzero_si256());  // at most 8 a lane
  c.pairs = static_cast<std::uint16_t>(_mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
                                       _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3));
  // The last pair ends in the second half.
  const std::uint64_t high = static_cast<std::uint32_t>(_mm256_movemask_epi8(s6)) |
                             std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(s7))} << 32;
  const std::uint64_t low = static_cast<std::uint32_t>(_mm256_movemask_epi8(s4)) |
                            std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(s5))} << 32;
  c.last_end = static_cast<std::uint8_t>(high != 0 ? 255 - __builtin_clzll(high) : 191 - __builtin_clzll(low));
  return c;
}

// Each chunk is looked at as the kind the one before it was first.
__attribute__((target("avx2"))) void FindPairedChunksAvx2(const char* data, std::size_t count, PairedChunk* out) {
  bool turned = false;
  for (std::size_t i = 0; i < count; ++i) {
    const char* p = data + kPairedChunk * i;
    out[i] = PairedChunkAt(p, turned);
    if (!out[i].paired) out[i] = PairedChunkAt(p, !turned);
    if (out[i].paired) turned = out[i].turned;
  }
  // The compiler leaves the upper halves of the registers set when it
  // returns from a function built for AVX2 alone, and sixteen-byte code
  // after it runs many times slower until they are cleared: 256 bytes at
  // a time between such code, this took 26 ms for 50 MB without this, 4
  // with it.
  _mm256_zeroupper();
}

}  // namespace
#endif

bool FindPairedChunks(const char* data, std::size_t count, PairedChunk* out) {
#if defined(__SSE2__) && defined(__x86_64__)
  if (!ProcessorHasAvx2()) return false;
  FindPairedChunksAvx2(data, count, out);
  return true;
#else
  (void)data, (void)count, (void)out;
  return false;
#endif
}

// CR (13) and LF (10) differ in three bits.
void SwapCrAndLf(char* data, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i crs = _mm_set1_epi8('\r'), lfs = _mm_set1_epi8('\n'), flip = _mm_set1_epi8('\r' ^ '\n');
  for (; i + 16 <= n; i += 16) {
    __m128i* at = reinterpret_cast<__m128i*>(data + i);
    const __m128i v = _mm_loadu_si128(at);
    const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(v, crs), _mm_cmpeq_epi8(v, lfs));
    _mm_storeu_si128(at, _mm_xor_si128(v, _mm_and_si128(ends, flip)));
  }
#endif
  for (; i < n; ++i)
    if (data[i] == '\r' || data[i] == '\n') data[i] = static_cast<char>(data[i] ^ ('\r' ^ '\n'));
}
