// The CR and LF searches against the obvious byte-at-a-time answer, on
// buffers whose hits fall on and around the 16- and 64-byte block edges.
#include "util/line_end_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<std::size_t> EveryCrOrLf(const std::string& s) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i] == '\r' || s[i] == '\n') at.push_back(i);
  return at;
}

bool HasLfCrByBytes(const std::string& s) { return s.find("\n\r") != std::string::npos; }

// Mostly other bytes (0 and 255 among them), hits now and then.
std::string RandomBuffer(std::mt19937& rng, std::size_t size) {
  std::uniform_int_distribution<int> byte(0, 255), hit(0, 9);
  std::string s(size, '\0');
  for (char& c : s) c = static_cast<char>(hit(rng) == 0 ? (byte(rng) % 2 ? '\r' : '\n') : byte(rng));
  return s;
}

TEST(LineEndSearch, AgreesWithByteAtATimeOnRandomBuffers) {
  std::mt19937 rng(2604u);
  for (std::size_t size = 0; size <= 300; ++size) {
    const std::string s = RandomBuffer(rng, size);
    const std::vector<std::size_t> expected = EveryCrOrLf(s);
    std::vector<std::size_t> found;
    CrLfScanner scan(s.data(), s.size());
    for (std::size_t from = 0;;) {
      const std::size_t at = scan.NextFrom(from);
      if (at == s.size()) break;
      found.push_back(at);
      from = at + 1;
    }
    ASSERT_EQ(found, expected) << "size " << size;
    for (std::size_t from = 0; from <= size; ++from) {
      const auto next = std::lower_bound(expected.begin(), expected.end(), from);
      ASSERT_EQ(FindCrOrLf(s.data(), from, s.size()), next == expected.end() ? size : *next)
          << "size " << size << " from " << from;
    }
    ASSERT_EQ(HoldsLfCr(s.data(), s.size()), HasLfCrByBytes(s)) << "size " << size;
  }
}

// A scanner asked from far ahead skips the blocks in between.
TEST(LineEndSearch, ScannerJumpsAheadAndStopsAtTheEnd) {
  std::string s(1000, 'x');
  s[5] = '\r';
  s[700] = '\n';
  s[999] = '\r';
  CrLfScanner scan(s.data(), s.size());
  EXPECT_EQ(scan.NextFrom(0), 5u);
  EXPECT_EQ(scan.NextFrom(6), 700u);
  EXPECT_EQ(scan.NextFrom(701), 999u);
  EXPECT_EQ(scan.NextFrom(1000), 1000u);
}

TEST(LineEndSearch, LfCrOnEveryEdge) {
  for (std::size_t at = 0; at + 1 < 140; ++at) {  // across two steps of sixty-four
    std::string s(140, 'x');
    s[at] = '\n';
    s[at + 1] = '\r';
    EXPECT_TRUE(HoldsLfCr(s.data(), s.size())) << at;
    EXPECT_FALSE(HoldsLfCr(s.data(), at + 1)) << at;  // the CR just past the end
  }
  EXPECT_TRUE(HoldsLfCr("\r\n\r\n", 4));  // the middle pair
}

// Mostly CR LF text, lines of any length up to 140 bytes, with now and
// then a lone CR or LF, an LF CR or a CR before a CR LF.
std::string CrLfText(std::mt19937& rng, std::size_t size) {
  static const char* const kOdd[] = {"\r", "\n", "\n\r", "\r\r\n", "\r\n\r\n"};
  std::uniform_int_distribution<int> length(0, 140), percent(0, 99), odd(0, 4);
  std::string s;
  while (s.size() < size) {
    s.append(static_cast<std::size_t>(length(rng)), 'x');
    s += percent(rng) < 3 ? kOdd[odd(rng)] : "\r\n";
  }
  s.resize(size);
  return s;
}

// Chunks of 256 bytes summed up as a walk byte by byte would: the byte
// before each chunk read too.
TEST(LineEndSearch, PairedChunksAgreeWithBytes) {
  std::mt19937 rng(2027u);
  const std::string s = CrLfText(rng, 1 + 256 * 4000);
  std::vector<PairedChunk> found(4000);
  if (!FindPairedChunks(s.data() + 1, found.size(), found.data())) GTEST_SKIP() << "no AVX2 here";
  int paired = 0;
  for (std::size_t k = 0; k < found.size(); ++k) {
    const char* p = s.data() + 1 + 256 * k;
    bool even = p[255] != '\r', halves[2] = {false, false};
    int lfs = 0, last = -1;
    for (int i = 0; i < 256; ++i) {
      even = even && (p[i - 1] == '\r') == (p[i] == '\n');
      if (p[i] != '\n') continue;
      ++lfs;
      last = i;
      halves[i / 128] = true;
    }
    const bool expected = even && halves[0] && halves[1];
    ASSERT_EQ(found[k].paired, expected) << "chunk " << k;
    if (!expected) continue;
    ++paired;
    EXPECT_EQ(found[k].lfs, lfs) << "chunk " << k;
    EXPECT_EQ(found[k].last_lf, last) << "chunk " << k;
  }
  EXPECT_GT(paired, 400);  // both answers are common
  EXPECT_LT(paired, 3600);
}

}  // namespace
