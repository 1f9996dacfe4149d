/*
 * Feeds terminal bytes to the key decoder and compares what it appends to the output: plain bytes,
 * or a NUL and a scan code for a special key. Time is passed in as a number, so the tests set it
 * themselves and need no waiting. An unfinished sequence stays in the decoder until more bytes or
 * the timeout settle it. A table of inputs is run whole and cut up, and separate tests cover the
 * timeout, noise and cursor position reports.
 */
#include "text/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

namespace {

std::string Key(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

// Must stay above kCases: objects in one source file are initialized in order of definition, and
// entries of the table use this string.
const std::string kEsc = "\x1b";

// Feeds the pieces at one instant, then lets any pending sequence expire.
std::string Decode(const std::string& first, const std::string& second = "") {
  KeyDecoder d;
  std::string out;
  KeyDecoderFeed(d, first, 1000, out);
  KeyDecoderFeed(d, second, 1000, out);
  // Expiry at exactly the limit must settle whatever is left, cut-off sequences included.
  KeyDecoderExpire(d, 1000 + kEscapeTimeoutMs, out);
  EXPECT_FALSE(KeyDecoderPending(d));
  return out;
}

std::string DecodeByteByByte(const std::string& in) {
  KeyDecoder d;
  std::string out;
  for (char c : in) KeyDecoderFeed(d, std::string(1, c), 1000, out);
  KeyDecoderExpire(d, 1000 + kEscapeTimeoutMs, out);
  return out;
}

struct Case {
  const char* name;
  std::string in;
  std::string want;
};

// Modifiers are ignored: ESC [ 1 ; 5 A gives the same 0, 72 as ESC [ A. A complete but unknown
// sequence vanishes, while an ESC before a plain letter comes out along with it. What is left at
// the end depends on how far it got: ESC [ comes out as two bytes, but ESC [ 1 ; is dropped. An
// X10 mouse report takes three bytes after the M whatever their values, even an ESC.
const Case kCases[] = {
    {"F1 ss3", "\x1bOP", Key(59)},
    {"F4 ss3", "\x1bOS", Key(62)},
    {"F1 vt", "\x1b[11~", Key(59)},
    {"F5 vt", "\x1b[15~", Key(63)},
    {"F6 vt", "\x1b[17~", Key(64)},
    {"F10 vt", "\x1b[21~", Key(68)},
    {"F1 linux console", "\x1b[[A", Key(59)},
    {"F5 linux console", "\x1b[[E", Key(63)},
    {"up", "\x1b[A", Key(72)},
    {"down", "\x1b[B", Key(80)},
    {"right", "\x1b[C", Key(77)},
    {"left", "\x1b[D", Key(75)},
    {"up app mode", "\x1bOA", Key(72)},
    {"left app mode", "\x1bOD", Key(75)},
    {"ctrl-up as up", "\x1b[1;5A", Key(72)},
    {"shift-end as end", "\x1b[1;2F", Key(79)},
    {"ctrl-del as del", "\x1b[3;5~", Key(83)},
    {"home H", "\x1b[H", Key(71)},
    {"home 1~", "\x1b[1~", Key(71)},
    {"home 7~", "\x1b[7~", Key(71)},
    {"home ss3", "\x1bOH", Key(71)},
    {"end F", "\x1b[F", Key(79)},
    {"end 4~", "\x1b[4~", Key(79)},
    {"end 8~", "\x1b[8~", Key(79)},
    {"end ss3", "\x1bOF", Key(79)},
    {"pgup", "\x1b[5~", Key(73)},
    {"pgdn", "\x1b[6~", Key(81)},
    {"ins", "\x1b[2~", Key(82)},
    {"del", "\x1b[3~", Key(83)},
    {"keys between text", "a\x1b[Ab\x1b[6~c", "a" + Key(72) + "b" + Key(81) + "c"},
    {"bracketed paste marks", "\x1b[200~hi\r\x1b[201~", "hi\r"},
    {"x10 mouse report", "\x1b[M !!x", "x"},
    {"x10 mouse with raw bytes", "\x1b[M\x1b\x7f\xffx", "x"},
    {"sgr mouse press and release", "\x1b[<0;12;5M\x1b[<0;12;5mx", "x"},
    {"focus in and out", "\x1b[I\x1b[Ox", "x"},
    {"cursor position report", "\x1b[12;40Rx", "x"},
    {"F12 unknown", "\x1b[24~x", "x"},
    {"unknown ss3", "\x1bOxy", "y"},
    {"private report", "\x1b[?1;2cx", "x"},
    {"overlong sequence dropped whole", "\x1b[" + std::string(60, '1') + "~x", "x"},
    {"sequence broken by a new one", "\x1b[12\x1b[B", Key(80)},
    {"sequence broken by a control", "\x1b[1\x01", "\x01"},
    {"esc esc", "\x1b\x1b[A", kEsc + Key(72)},
    {"esc then letter", "\x1bx", kEsc + "x"},
    {"lone esc at end", "ab\x1b", "ab" + kEsc},
    {"esc and bracket at end", "\x1b[", kEsc + "["},
    {"cut-off sequence at end", "a\x1b[1;", "a"},
    {"del is backspace, nul dropped", std::string("\x7f\0\x01\xe9", 4), "\x08\x01\xe9"},
    {"ctrl-c is a key", "\x03", "\x03"},
};

TEST(KeyDecoder, EachSequenceWholeAndSplitDecodesTheSame) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.in), c.want);
    EXPECT_EQ(DecodeByteByByte(c.in), c.want);
    // Both pieces hold at least one byte; a one-byte input has no cut to try.
    for (std::size_t cut = 1; cut < c.in.size(); ++cut) {
      SCOPED_TRACE(cut);
      EXPECT_EQ(Decode(c.in.substr(0, cut), c.in.substr(cut)), c.want);
    }
  }
}

TEST(KeyDecoder, LoneEscWaitsForTheTimeout) {
  KeyDecoder d;
  std::string out;
  KeyDecoderFeed(d, "\x1b", 1000, out);
  KeyDecoderExpire(d, 1000 + kEscapeTimeoutMs - 1, out);
  EXPECT_EQ(out, "");
  EXPECT_TRUE(KeyDecoderPending(d));
  KeyDecoderExpire(d, 1000 + kEscapeTimeoutMs, out);
  EXPECT_EQ(out, kEsc);
  EXPECT_FALSE(KeyDecoderPending(d));
}

TEST(KeyDecoder, SequenceCompletedInTimeIsAKey) {
  KeyDecoder d;
  std::string out;
  KeyDecoderFeed(d, "\x1b", 1000, out);
  KeyDecoderFeed(d, "[", 1030, out);
  KeyDecoderFeed(d, "A", 1060, out);  // each byte within the limit of the one before
  // The key is out as soon as its final byte arrives, with no expiry call.
  EXPECT_EQ(out, Key(72));
}

TEST(KeyDecoder, BytesAfterTheTimeoutAreOrdinaryKeys) {
  KeyDecoder d;
  std::string out;
  KeyDecoderFeed(d, "\x1b", 1000, out);
  // The feed applies the timeout itself: the old ESC goes out first, and the [A no longer
  // completes it.
  KeyDecoderFeed(d, "[A", 1000 + kEscapeTimeoutMs, out);
  EXPECT_EQ(out, kEsc + "[A");
}

TEST(KeyDecoder, StaleOverlongSequenceEndsItsDiscard) {
  KeyDecoder d;
  std::string out;
  KeyDecoderFeed(d, "\x1b[" + std::string(400, '9'), 1000, out);
  EXPECT_TRUE(KeyDecoderPending(d));
  EXPECT_LE(d.pending.size(), 32u);  // the tail is swallowed, not kept
  // Were the discard still on, the 5 would be swallowed as one more digit.
  KeyDecoderFeed(d, "5x", 2000, out);
  EXPECT_EQ(out, "5x");
}

// Any byte stream, cut anywhere: the buffer stays bounded and every NUL
// out is the start of a known key.
TEST(KeyDecoder, SurvivesNoise) {
  const std::set<int> kScans = {59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 71, 72, 73, 75, 77, 79, 80, 81, 82, 83};
  const std::string kPieces[] = {"\x1b", "[", "O", "1", ";", "~", "A", "M", "<", "\x7f", std::string(1, '\0')};
  // A fixed seed, with plain remainders instead of a library distribution, gives the same bytes on
  // each run.
  std::mt19937 rng(437);
  KeyDecoder d;
  std::string out;
  std::int64_t now = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string chunk;
    for (int n = rng() % 8; n > 0; --n) {
      // About half the picks are fragments of real sequences, which pure noise would seldom form.
      // The 11 must match the size of kPieces.
      chunk += rng() % 2 ? kPieces[rng() % 11] : std::string(1, static_cast<char>(rng() % 256));
    }
    now += rng() % 3 == 0 ? kEscapeTimeoutMs : 1;
    KeyDecoderFeed(d, chunk, now, out);
    ASSERT_LE(d.pending.size(), 32u);
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] != '\0') continue;
    ASSERT_LT(i + 1, out.size());
    // Steps over the scan code as well, so the search resumes after the pair.
    EXPECT_EQ(kScans.count(static_cast<unsigned char>(out[++i])), 1u) << i;
  }
}

TEST(KeyPositionReport, WholeReportsOnly) {
  // An omitted number reads as 1, so ESC [ ; R is 1, 1. Four digits pass and five fail, and the
  // report must fill the whole string with exactly two numbers.
  const struct {
    std::string sequence;
    bool report;
    int row, column;
  } cases[] = {
      {"\x1b[1;2R", true, 1, 2},     {"\x1b[24;80R", true, 24, 80}, {"\x1b[;R", true, 1, 1},
      {"\x1b[9999;3R", true, 9999, 3}, {"\x1b[10000;3R", false, 0, 0}, {"\x1b[12R", false, 0, 0},
      {"\x1b[1;2;3R", false, 0, 0},  {"\x1b[1;2", false, 0, 0},     {"\x1bO1;2R", false, 0, 0},
      {"x\x1b[1;2R", false, 0, 0},   {"\x1b[1;2Rx", false, 0, 0},   {"\x1b[1:2R", false, 0, 0},
  };
  for (const auto& c : cases) {
    int row = 0, column = 0;
    EXPECT_EQ(KeyPositionReport(c.sequence, row, column), c.report) << c.sequence.substr(1);
    if (c.report) {
      EXPECT_EQ(row, c.row) << c.sequence.substr(1);
      EXPECT_EQ(column, c.column) << c.sequence.substr(1);
    }
  }
}

}  // namespace
