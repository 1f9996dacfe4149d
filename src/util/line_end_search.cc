#include "util/line_end_search.h"

#include "os/process_info.h"

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>

namespace {

// The LFs among the thirty-two bytes at p, with what they say of the chunk:
// odd gathers each LF with no CR before it and each CR with no LF after
// it, count counts the LFs in each byte's lane.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i LfsAt(const char* p, __m256i& odd,
                                                                           __m256i& count) {
  const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1));
  const __m256i lf = _mm256_cmpeq_epi8(here, _mm256_set1_epi8('\n'));
  odd = _mm256_or_si256(odd, _mm256_xor_si256(lf, _mm256_cmpeq_epi8(before, _mm256_set1_epi8('\r'))));
  count = _mm256_sub_epi8(count, lf);
  return lf;
}

// Written out in full: as a loop in a build for size, its vectors went
// through memory and it took as long as the walk it spares.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline PairedChunk PairedChunkAt(const char* p) {
  __m256i odd = _mm256_setzero_si256(), count = _mm256_setzero_si256();
  const __m256i first_half = _mm256_or_si256(_mm256_or_si256(LfsAt(p, odd, count), LfsAt(p + 32, odd, count)),
                                             _mm256_or_si256(LfsAt(p + 64, odd, count), LfsAt(p + 96, odd, count)));
  const __m256i l4 = LfsAt(p + 128, odd, count), l5 = LfsAt(p + 160, odd, count);
  const __m256i l6 = LfsAt(p + 192, odd, count), l7 = LfsAt(p + 224, odd, count);
  const __m256i second_half = _mm256_or_si256(_mm256_or_si256(l4, l5), _mm256_or_si256(l6, l7));
  PairedChunk c;
  c.paired = _mm256_testz_si256(odd, odd) && !_mm256_testz_si256(first_half, first_half) &&
             !_mm256_testz_si256(second_half, second_half) && p[kPairedChunk - 1] != '\r';
  if (!c.paired) return c;
  const __m256i sums = _mm256_sad_epu8(count, _mm256_setzero_si256());  // at most 8 a lane
  c.lfs = static_cast<std::uint16_t>(_mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
                                     _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3));
  // The last LF, in the second half.
  const std::uint64_t high = static_cast<std::uint32_t>(_mm256_movemask_epi8(l6)) |
                             std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(l7))} << 32;
  const std::uint64_t low = static_cast<std::uint32_t>(_mm256_movemask_epi8(l4)) |
                            std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(l5))} << 32;
  c.last_lf = static_cast<std::uint8_t>(high != 0 ? 255 - __builtin_clzll(high) : 191 - __builtin_clzll(low));
  return c;
}

__attribute__((target("avx2"))) void FindPairedChunksAvx2(const char* data, std::size_t count, PairedChunk* out) {
  for (std::size_t i = 0; i < count; ++i) out[i] = PairedChunkAt(data + kPairedChunk * i);
}

}  // namespace
#endif

bool FindPairedChunks(const char* data, std::size_t count, PairedChunk* out) {
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
  if (!ProcessorHasAvx2()) return false;
  FindPairedChunksAvx2(data, count, out);
  return true;
#else
  (void)data, (void)count, (void)out;
  return false;
#endif
}
