// The console's layout on a terminal of the VT family: bytes in, bytes out.
#include "line/console_layout_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "line/utf8_codec.h"

namespace {

std::string X(int n) { return std::string(static_cast<std::size_t>(n), 'x'); }

struct Case {
  const char* what;
  // The codec keeps its state from one piece to the next, so a sequence may be cut anywhere.
  std::vector<std::string> pieces;  // the door's bytes, one Encode each
  std::string wire;
};

TEST(ConsoleLayoutCodec, WrapsAtColumn80AndHomesOnAClearAsTheConsoleDoes) {
  // Wrapping starts once the column is known, from a CR, a clear or a move. The line end goes out
  // right after column 80, so a full row followed by the door's own CR LF gives two. In the tab
  // row the column runs 71, 69, 68, then 73 at the next tab stop, which leaves room for 8
  // characters.
  const std::vector<Case> cases = {
      {"column not known yet: nothing added", {X(100)}, X(100)},
      {"a full row then the door's own line end", {"\r" + X(80) + "\r\n"}, "\r" + X(80) + "\r\n\r\n"},
      {"a long line goes on on the next row", {"\r" + X(85)}, "\r" + X(80) + "\r\n" + X(5)},
      {"a clear homes", {"\x1b[2J" + X(81)}, "\x1b[2J\x1b[H" + X(80) + "\r\n" + X(1)},
      {"a clear split over two writes", {"ab\x1b[2", "J"}, "ab\x1b[2J\x1b[H"},
      {"other clears do not home", {"\x1b[J\x1b[0J\x1b[1J" + X(90)}, "\x1b[J\x1b[0J\x1b[1J" + X(90)},
      {"a move to a column", {"\x1b[3;75H" + X(10)}, "\x1b[3;75H" + X(6) + "\r\n" + X(4)},
      {"a move to a row only is column 1", {"\x1b[7H" + X(81)}, "\x1b[7H" + X(80) + "\r\n" + X(1)},
      {"forward, back, backspace, tab", {"\r\x1b[70C\x1b[2D\b\t" + X(9)}, "\r\x1b[70C\x1b[2D\b\t" + X(8) + "\r\n" + X(1)},
      {"forward stops at the last column", {"\r\x1b[200C" + X(2)}, "\r\x1b[200C" + X(1) + "\r\n" + X(1)},
      {"colours, private modes and controls do not move", {"\r\x1b[0;1;33m\x1b[?25l\a" + X(80)}, "\r\x1b[0;1;33m\x1b[?25l\a" + X(80) + "\r\n"},
      {"saved and restored", {"\x1b[1;78H\x1b[s\r\x1b[u" + X(3)}, "\x1b[1;78H\x1b[s\r\x1b[u" + X(3) + "\r\n"},
      {"saved and restored the VT way", {"\x1b[1;78H\x1b" "7\r\x1b" "8" + X(3)}, "\x1b[1;78H\x1b" "7\r\x1b" "8" + X(3) + "\r\n"},
      {"an 80-column rule of CP437 bytes", {"\r" + std::string(80, '\xC4') + "Y"}, "\r" + std::string(80, '\xC4') + "\r\nY"},
  };
  for (const Case& c : cases) {
    // A new codec for each row, as a column known from the last one would make the first row wrap.
    ConsoleLayoutCodec codec;
    std::string wire;
    for (const std::string& piece : c.pieces) codec.Encode(piece, wire);
    EXPECT_EQ(wire, c.wire) << c.what;
  }
}

TEST(ConsoleLayoutCodec, TheCodecBelowGetsTheLaidOutBytesAndTheCallersBytes) {
  Utf8OutputCodec utf8;
  // Layout has to come before the conversion: it counts one column for each CP437 byte.
  ConsoleLayoutCodec codec(&utf8);
  std::string wire;
  codec.Encode("\x1b[2J" + std::string(81, '\xC4'), wire);
  std::string rule;
  // Each \xC4 becomes three bytes, so the row is 240 bytes on the wire and still 80 columns wide.
  for (int i = 0; i < 80; ++i) rule += "\xE2\x94\x80";
  EXPECT_EQ(wire, "\x1b[2J\x1b[H" + rule + "\r\n\xE2\x94\x80");
  std::string data, reply;
  codec.Decode("ab", 2, data, reply);
  EXPECT_EQ(data, "ab");
  EXPECT_EQ(reply, "");
}

}  // namespace
