/*
 * Checks three layers of the CP437 text code: the table from byte to code point, the encoder that
 * appends one code point as UTF-8, and the stream converter. The converter departs from the table
 * below 0x80, where bytes pass through as they are, so line ends and escape sequences survive.
 */
#include "text/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(Cp437, GlyphSpotChecks) {
  const struct {
    int byte;
    std::uint32_t cp;
  } kCases[] = {
      {0x00, 0x0020}, {0x01, 0x263A}, {0x07, 0x2022}, {0x0A, 0x25D9}, {0x0D, 0x266A},
      {0x1B, 0x2190}, {0x1F, 0x25BC}, {0x20, 0x0020}, {0x41, 0x0041}, {0x7E, 0x007E},
      {0x7F, 0x2302}, {0x80, 0x00C7}, {0x9E, 0x20A7}, {0xB3, 0x2502}, {0xC4, 0x2500},
      {0xCD, 0x2550}, {0xDB, 0x2588}, {0xE1, 0x00DF}, {0xE6, 0x00B5}, {0xFA, 0x00B7},
      {0xFE, 0x25A0}, {0xFF, 0x00A0},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Cp437Glyph(static_cast<std::uint8_t>(c.byte)), c.cp) << std::hex << c.byte;
  }
}

// A slip in the table shows up as two bytes drawn alike; only 0 and the
// space are both blank.
TEST(Cp437, EveryOtherByteHasItsOwnGlyph) {
  std::set<std::uint32_t> seen;
  for (int b = 1; b < 256; ++b) {
    const std::uint32_t cp = Cp437Glyph(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(seen.insert(cp).second) << "byte " << b;
    // 0x7F is left out of this check although it draws 0x2302; the spot checks pin it.
    if (b >= 0x80 || b < 0x20) {
      EXPECT_GE(cp, 0x80u) << "byte " << b;
    }
  }
}

TEST(Cp437, Utf8EncodingByLength) {
  const struct {
    std::uint32_t cp;
    std::string utf8;
  } kCases[] = {
      {0x41, "A"},
      {0xDF, "\xC3\x9F"},
      {0x7FF, "\xDF\xBF"},
      {0x2500, "\xE2\x94\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0xD800, "\xEF\xBF\xBD"},  // a surrogate is no character
  };
  for (const auto& c : kCases) {
    // The x shows that the encoder appends and keeps what the string already holds.
    std::string out = "x";
    AppendUtf8(out, c.cp);
    EXPECT_EQ(out, "x" + c.utf8) << std::hex << c.cp;
  }
}

TEST(Cp437, StreamConvertsOnlyTheUpperHalf) {
  // The first ten bytes come out as they went in: 0x07 stays 0x07 here, while Cp437Glyph gives
  // 0x2022 for it.
  const std::string in("A\r\n\x07\x1b[1m\x01\x7f\xc4\xdb\xff", 13);
  EXPECT_EQ(Cp437ToUtf8Stream(in),
            std::string("A\r\n\x07\x1b[1m\x01\x7f", 10) + "\xE2\x94\x80\xE2\x96\x88\xC2\xA0");
  EXPECT_EQ(Cp437ToUtf8Stream(std::string("\0", 1)), std::string("\0", 1));
}

}  // namespace
