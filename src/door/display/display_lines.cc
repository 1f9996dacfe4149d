#include "door/display/display_lines.h"

#include <algorithm>

#include "door/info/door_info.h"
#include "os/call_end.h"

namespace {

constexpr std::size_t kReadBuffer = 128 * 1024;
// A line that fills up without a line end is looked at from this byte on
// (0-based: bytes 200..255 of the line) for a code that must not be cut.
constexpr std::size_t kSplitFrom = 199;

bool IsLineEndPair(char a, char b) { return (a == '\r' && b == '\n') || (a == '\n' && b == '\r'); }

// The first `size` bytes of a line end it with a line-end pair. In AVATAR
// text a 22 four bytes from the end opens a code whose argument bytes (a
// row and a column, say) may well be 13 and 10.
inline bool EndsLine(const char* line, std::size_t size, std::uint8_t mode) {
  if (size < 2 || !IsLineEndPair(line[size - 2], line[size - 1])) return false;
  return !(mode == kModeAvatar && size >= 4 && line[size - 4] == '\x16');
}

bool CodeStartsAt(const std::string& s, std::size_t i, std::uint8_t mode) {
  const unsigned char a = s[i], b = s[i + 1];
  if (mode == kModeAnsi) return a == 27 && b == '[';
  return a == 22 && b >= 1 && b <= 8;
}

// A full line of ANSI or AVATAR text is cut before the first code that
// starts in its last 56 bytes, and that code begins the next line; with no
// code there the line is shown whole.
void SplitFullLine(DisplayReader& r) {
  std::string& line = r.line;
  if (line.size() != kMaxText) return;
  if (r.mode != kModeAnsi && r.mode != kModeAvatar) return;
  for (std::size_t i = kSplitFrom; i + 1 < line.size(); ++i) {
    if (!CodeStartsAt(line, i, r.mode)) continue;
    r.carried = line.substr(i);
    line.resize(i);
    return;
  }
}

}  // namespace

bool OpenDisplayFile(DisplayReader& r, const std::string& name, std::uint8_t mode) {
  r.name = CutText(name);
  r.mode = mode;
  return DosTryOpenRead(r.file, r.name, kReadBuffer);
}

bool MoreLines(const DisplayReader& r) { return r.file.read < r.file.size || !r.carried.empty(); }

std::size_t Buffered(DisplayReader& r, const char** data) {
  if (r.file.read >= r.file.size) return 0;
  const std::size_t n = DosPeek(r.file, data);
  if (n > 0) return std::min<std::size_t>(n, static_cast<std::size_t>(r.file.size - r.file.read));
  if (!r.file.error.empty()) {
    const std::string reason = r.file.error;
    DosClose(r.file);
    throw FileFailure(r.name, reason);
  }
  r.file.size = r.file.read;
  return 0;
}

// Only a CR or LF byte can complete a line end, so the bytes between them
// are taken in one piece.
void ReadLine(DisplayReader& r) {
  std::string& bytes = r.line;
  bytes.assign(r.carried.str());
  r.carried.clear();
  r.ended = false;
  while (!r.ended && bytes.size() < kMaxText) {
    const char* data = nullptr;
    const std::size_t n = std::min(Buffered(r, &data), kMaxText - bytes.size());
    if (n == 0) break;
    std::size_t taken = 0;
    while (taken < n && !r.ended) {
      std::size_t end = FindCrOrLf(data, taken, n);
      if (end < n) ++end;  // the CR or LF itself
      bytes.append(data + taken, end - taken);
      taken = end;
      r.ended = EndsLine(bytes.data(), bytes.size(), r.mode);
    }
    DosSkip(r.file, taken);
  }
  if (r.ended) bytes.resize(bytes.size() - 2);
  SplitFullLine(r);
}

std::size_t EndedLineLength(CrLfScanner& scan, const char* data, std::size_t at, std::size_t n,
                            std::uint8_t mode) {
  const std::size_t limit = at + std::min(n - at, kMaxText);
  for (std::size_t from = at;;) {
    const std::size_t end = scan.NextFrom(from);
    if (end >= limit) return 0;
    const std::size_t size = end + 1 - at;
    if (EndsLine(data + at, size, mode)) return size;
    from = end + 1;
  }
}

// line: the line's number over 64.
void LineStarts::NoteSpaced(std::uint64_t line, std::int64_t offset) {
  for (int level = 1; level < kLevels; ++level, line /= kKept) {
    at_[level][line % kKept] = offset;
    if (line % kKept != 0) break;
  }
}

std::int64_t LineStarts::Back(int level) const {
  std::uint64_t step = 1;
  for (int i = 0; i < level; ++i) step *= kKept;
  const std::uint64_t kept = noted_ == 0 ? 0 : (noted_ - 1) / step + 1;  // lines 0, step, 2 step, ...
  if (kept <= kKept) return -1;
  return at_[level][(kept - kKept) % kKept];
}

namespace {

// A block of sixty-four bytes whose CR and LF bytes are all CR LF pairs
// inside it, or all LF CR pairs, with nothing in a pair left open before
// it: its pairs end lines as they stand, and only the first and the last
// need looking at (and each LF CR listed). False when the block is not one
// of these or a line in it is too long.
bool WalkPairedBlock(LineEndWalk& walk, std::uint64_t cr, std::uint64_t lf, std::int64_t at, LineStarts& starts,
                     LfCrPairs& lf_cr) {
  const bool cr_lf = (cr << 1) == lf && (cr >> 63) == 0;
  const bool turned = !cr_lf && (lf << 1) == cr && (lf >> 63) == 0;
  if ((!cr_lf && !turned) || walk.lone >= at - 1) return false;
  const std::uint64_t seconds = cr_lf ? lf : cr;  // the second byte of each pair
  if (seconds == 0) return true;
  const std::int64_t first = at + __builtin_ctzll(seconds), last = at + 63 - __builtin_clzll(seconds);
  if (first + 1 - walk.line_start > static_cast<std::int64_t>(kMaxText)) return false;
  walk.pairs += BitCount64(seconds);
  walk.line_start = last + 1;
  starts.Note(last + 1);
  for (std::uint64_t lfs = turned ? lf : 0; lfs != 0; lfs &= lfs - 1) lf_cr.lfs.push_back(at + __builtin_ctzll(lfs));
  return true;
}

// A chunk found paired, taken whole when the walk stands clean before it
// (no CR or LF waiting for its partner, not the first byte of a pair of
// the chunk's kind just before it) and its first line, which ends in its
// first half, cannot be too long.
bool TakePairedChunk(LineEndWalk& walk, const PairedChunk& chunk, const char* data, std::size_t block,
                     std::int64_t at, LineStarts& starts, LfCrPairs& lf_cr) {
  if (!chunk.paired || walk.lone >= at - 1 || data[block - 1] == (chunk.turned ? '\n' : '\r')) return false;
  if (at + static_cast<std::int64_t>(kPairedChunk / 2) - walk.line_start > static_cast<std::int64_t>(kMaxText))
    return false;
  walk.pairs += chunk.pairs;
  walk.line_start = at + chunk.last_end + 1;
  starts.Note(walk.line_start);
  if (chunk.turned) lf_cr.chunks.push_back(at);
  return true;
}

// The chunks of 256 bytes found paired ahead of the walk, a run at a time;
// after a run with none (text with long lines, say) no more are looked for
// in the piece.
class PairedChunksAhead {
 public:
  PairedChunksAhead(const char* data, std::size_t n, std::int64_t base, std::int64_t coarse_before)
      : data_(data), end_(static_cast<std::size_t>(std::clamp<std::int64_t>(coarse_before - base, 0,
                                                                             static_cast<std::int64_t>(n)))) {}

  // The chunk that begins at data[block], when one was found there; the
  // first block has no byte before it to look at.
  const PairedChunk* At(std::size_t block) {
    if (!can_find_ || block == 0 || block + kPairedChunk > end_) return nullptr;
    if (block >= to_) {
      const std::size_t count = std::min(kAhead, (end_ - block) / kPairedChunk);
      can_find_ = FindPairedChunks(data_ + block, count, chunks_) &&
                  std::any_of(chunks_, chunks_ + count, [](const PairedChunk& c) { return c.paired; });
      from_ = block;
      to_ = block + count * kPairedChunk;
    }
    if (!can_find_ || (block - from_) % kPairedChunk != 0) return nullptr;
    return &chunks_[(block - from_) / kPairedChunk];
  }

 private:
  static constexpr std::size_t kAhead = 16;
  const char* data_;
  std::size_t end_;  // chunks end by data[end_]
  bool can_find_ = true;
  std::size_t from_ = 0, to_ = 0;  // the bytes chunks_ cover
  PairedChunk chunks_[kAhead];
};

}  // namespace

// Sixty-four bytes' CR and LF bits at a time. Most blocks of a text hold
// pairs of one kind alone and are taken whole; the others pair their CR
// and LF bytes one by one. One by one throughout, 50 MB of ANSI art took
// half as long again to send as with no walk at all; taken whole, a fifth.
// Where the processor finds runs of text with pairs of one kind 256 bytes
// at a time and they are taken whole, the walk over 50 MB of the art takes
// 3.5 ms, against 7.0 block by block (with LF CR pairs, 3.7 against 7.9).
void WalkLineEnds(LineEndWalk& walk, const char* data, std::size_t n, std::int64_t base, std::int64_t coarse_before,
                  LineStarts& starts, LfCrPairs& lf_cr) {
  PairedChunksAhead chunks(data, n, base, coarse_before);
  for (std::size_t block = 0; block < n && walk.sure; block += 64) {
    const std::int64_t at = base + static_cast<std::int64_t>(block);
    const PairedChunk* chunk = chunks.At(block);
    if (chunk && TakePairedChunk(walk, *chunk, data, block, at, starts, lf_cr)) {
      block += kPairedChunk - 64;
      continue;
    }
    std::uint64_t hits;
    if (n - block >= 64) {
      std::uint64_t cr, lf;
      CrAndLfBits64(data + block, cr, lf);
      if (WalkPairedBlock(walk, cr, lf, at, starts, lf_cr)) continue;
      hits = cr | lf;
    } else {
      hits = CrLfBits64(data + block, n - block);
    }
    for (; hits != 0; hits &= hits - 1) {
      const std::size_t i = block + static_cast<std::size_t>(__builtin_ctzll(hits));
      const std::int64_t here = base + static_cast<std::int64_t>(i);
      if (walk.lone < 0 || walk.lone != here - 1 || data[i] == walk.lone_byte) {
        walk.lone = here;
        walk.lone_byte = data[i];
        continue;
      }
      if (here + 1 - walk.line_start > static_cast<std::int64_t>(kMaxText)) {
        walk.sure = false;
        return;
      }
      ++walk.pairs;
      walk.line_start = here + 1;
      starts.Note(here + 1);
      if (data[i] == '\r') lf_cr.lfs.push_back(here - 1);
      walk.lone = -1;
    }
  }
}

void SeekDisplayFile(DisplayReader& r, std::int64_t offset) {
  if (!DosSeek(r.file, offset)) throw FileFailure(r.name, r.file.error);
  r.carried.clear();
}
