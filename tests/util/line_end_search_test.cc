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

// Chunks of 256 bytes summed up as a walk byte by byte would, in either
// kind: the byte before each chunk read too. Half the text has its CR and
// LF bytes swapped.
TEST(LineEndSearch, PairedChunksAgreeWithBytes) {
  std::mt19937 rng(2027u);
  std::string s = CrLfText(rng, 1 + 256 * 4000);
  for (std::size_t i = s.size() / 2; i < s.size(); ++i)
    if (s[i] == '\r' || s[i] == '\n') s[i] = s[i] == '\r' ? '\n' : '\r';
  std::vector<PairedChunk> found(4000);
  if (!FindPairedChunks(s.data() + 1, found.size(), found.data())) GTEST_SKIP() << "no AVX2 here";
  int paired[2] = {0, 0};
  for (std::size_t k = 0; k < found.size(); ++k) {
    const char* p = s.data() + 1 + 256 * k;
    PairedChunk expected[2];
    for (const bool turned : {false, true}) {
      const char first = turned ? '\n' : '\r', second = turned ? '\r' : '\n';
      bool even = p[255] != first, halves[2] = {false, false};
      int pairs = 0, last = -1;
      for (int i = 0; i < 256; ++i) {
        even = even && (p[i - 1] == first) == (p[i] == second);
        if (p[i] != second) continue;
        ++pairs;
        last = i;
        halves[i / 128] = true;
      }
      expected[turned] = {even && halves[0] && halves[1], turned, static_cast<std::uint16_t>(pairs),
                          static_cast<std::uint8_t>(last)};
    }
    const PairedChunk& c = found[k];
    ASSERT_EQ(c.paired, expected[0].paired || expected[1].paired) << "chunk " << k;
    if (!c.paired) continue;
    ++paired[c.turned];
    ASSERT_TRUE(expected[c.turned].paired) << "chunk " << k;
    EXPECT_EQ(c.pairs, expected[c.turned].pairs) << "chunk " << k;
    EXPECT_EQ(c.last_end, expected[c.turned].last_end) << "chunk " << k;
  }
  for (const int kind : {0, 1}) {  // both answers are common, in both kinds
    EXPECT_GT(paired[kind], 200) << kind;
    EXPECT_LT(paired[kind], 1800) << kind;
  }
}

// CR and LF swap places; nothing else changes.
TEST(LineEndSearch, SwapCrAndLfTurnsPairsRound) {
  for (std::size_t size : {std::size_t{0}, std::size_t{15}, std::size_t{16}, std::size_t{37}}) {
    std::string s, expected;
    for (std::size_t i = 0; i < size; ++i) {
      const char c = "\n\rx\x0d\x0a\x07\xff"[i % 7];
      s += c;
      expected += c == '\r' ? '\n' : c == '\n' ? '\r' : c;
    }
    SwapCrAndLf(&s[0], s.size());
    EXPECT_EQ(s, expected) << size;
  }
}

}  // namespace
