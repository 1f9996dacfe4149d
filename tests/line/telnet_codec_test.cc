/*
 * Checks the telnet layer both ways: what a caller's bytes become for the door, which option
 * commands go back, and how door output is escaped for the wire. One table of decode cases runs
 * whole, split at each inner byte and byte by byte, because the codec must carry unfinished
 * sequences from read to read. Most tests take a codec from Started, since the right answer to a
 * command depends on what was already offered. Encode tests that want binary output first feed in
 * the caller's DO; the last test stacks the UTF-8 codec on telnet.
 */
#include "line/telnet_codec.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "line/utf8_codec.h"

namespace {

using namespace telnet;

// Builds the string byte by byte, so values such as 0 and 255 go in like the rest; a C string
// literal would end at the 0.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

std::string Cmd(int verb, int option) { return Bytes({kIac, verb, option}); }

// What the door and the caller get from one stream, read in the pieces
// given by cuts (offsets where a read ends).
struct Decoded {
  std::string data;
  std::string reply;
};

// The cuts must ascend and stay within the input. The bytes after the last cut form one more read,
// so an empty list means a single read. Both outputs collect over all reads, which relies on
// Decode appending to them.
Decoded DecodeInPieces(TelnetCodec& codec, const std::string& in, const std::vector<std::size_t>& cuts) {
  Decoded out;
  std::size_t at = 0;
  for (std::size_t cut : cuts) {
    codec.Decode(in.data() + at, cut - at, out.data, out.reply);
    at = cut;
  }
  codec.Decode(in.data() + at, in.size() - at, out.data, out.reply);
  return out;
}

// A codec that has sent its opening offers, as on a live line.
TelnetCodec Started(bool shuffles = true) {
  TelnetCodec codec(shuffles);
  std::string wire;
  // The offers themselves are thrown away; what matters is that the codec now remembers them as
  // outstanding. Without this a caller's DO for echo would be a new request instead of an answer.
  codec.Start(wire);
  return codec;
}

// The expected data and reply hold for a codec fresh from Started; option state left by an earlier
// case would change the replies.
struct DecodeCase {
  const char* name;
  std::string in;
  std::string data;
  std::string reply;
};

// The line-end cases fix that only a NUL or LF directly after a CR is dropped: CR CR LF gives two
// CRs, and a command between CR and LF keeps the LF. Inside a sub-negotiation a doubled IAC does
// not end it, but IAC with a verb does, and that verb is then obeyed.
const std::vector<DecodeCase>& DecodeCases() {
  // For options, a reply is due only when a command changes something or needs a first refusal. DO
  // echo after our WILL is silent, a following DONT is answered by WONT, and a second DONT is
  // silent again. WILL 31 gets one DONT, and even a WONT in between does not earn it another.
  // Strings holding a NUL are given a length, as the literal would otherwise stop there.
  static const std::vector<DecodeCase> cases = {
      {"plain keys", "Qx1", "Qx1", ""},
      {"IAC IAC is byte 255", "a" + Bytes({kIac, kIac}) + "b", "a\xff" "b", ""},
      {"CR NUL is CR", std::string("a\r\0b", 4), "a\rb", ""},
      {"CR LF is CR", "a\r\nb", "a\rb", ""},
      {"CR CR LF is two CRs", "\r\r\n", "\r\r", ""},
      {"lone LF and NUL stay", std::string("\n\0", 2), std::string("\n\0", 2), ""},
      {"IAC between CR and LF", "\r" + Bytes({kIac, kNop}) + "\n", "\r\n", ""},
      {"commands carry nothing", "a" + Bytes({kIac, kNop, kIac, 249, kIac, 246, kIac, 244}) + "b", "ab", ""},
      {"sub-negotiation is stripped",
       "x" + Bytes({kIac, kSb, 24, 0}) + "xterm" + Bytes({kIac, kSe}) + "y", "xy", ""},
      {"escaped IAC and CR inside a sub-negotiation",
       Bytes({kIac, kSb, 31, 0, kIac, kIac, '\r', 0, 24, kIac, kSe}) + "k", "k", ""},
      {"sub-negotiation never ended, then a verb",
       Bytes({kIac, kSb, 24, 'v', 't', kIac, kWill, 31}) + "z", "z", Cmd(kDont, 31)},
      {"caller's own options are refused", Cmd(kWill, 31) + Cmd(kWill, 24), "", Cmd(kDont, 31) + Cmd(kDont, 24)},
      {"options asked of the door are refused", Cmd(kDo, 5) + "k", "k", Cmd(kWont, 5)},
      {"caller's echo is refused", Cmd(kWill, kEcho), "", Cmd(kDont, kEcho)},
      {"answers to the offers need no word",
       Cmd(kDo, kEcho) + Cmd(kDo, kSuppressGoAhead) + Cmd(kWill, kSuppressGoAhead) + Cmd(kDo, kBinary) +
           Cmd(kWill, kBinary) + "k",
       "k", ""},
      {"turned-down offers need no word", Cmd(kDont, kEcho) + Cmd(kWont, kBinary), "", ""},
      {"an offer turned down and asked for later", Cmd(kDont, kEcho) + Cmd(kDo, kEcho), "", Cmd(kWill, kEcho)},
      {"an option switched off is acknowledged once",
       Cmd(kDo, kEcho) + Cmd(kDont, kEcho) + Cmd(kDont, kEcho), "", Cmd(kWont, kEcho)},
      {"a refusal is not repeated", Cmd(kWill, 31) + Cmd(kWill, 31) + Cmd(kWont, 31) + Cmd(kWill, 31), "",
       Cmd(kDont, 31)},
      {"switching off what is off needs no word", Cmd(kWont, 31) + Cmd(kDont, 42), "", ""},
  };
  return cases;
}

TEST(TelnetCodecDecode, EveryCaseInOneRead) {
  for (const DecodeCase& c : DecodeCases()) {
    TelnetCodec codec = Started();
    const Decoded got = DecodeInPieces(codec, c.in, {});
    EXPECT_EQ(got.data, c.data) << c.name;
    EXPECT_EQ(got.reply, c.reply) << c.name;
  }
}

// A sequence split across two reads at any byte, IAC at the end of a read
// among them, reads exactly as the whole.
TEST(TelnetCodecDecode, EveryCaseSplitAtEveryByte) {
  for (const DecodeCase& c : DecodeCases()) {
    // Starting at 1 and stopping before the size keeps both reads non-empty. Each cut gets a new
    // codec, as the options settled by the previous run would silence replies.
    for (std::size_t cut = 1; cut < c.in.size(); ++cut) {
      TelnetCodec codec = Started();
      const Decoded got = DecodeInPieces(codec, c.in, {cut});
      EXPECT_EQ(got.data, c.data) << c.name << ", cut at " << cut;
      EXPECT_EQ(got.reply, c.reply) << c.name << ", cut at " << cut;
    }
  }
}

TEST(TelnetCodecDecode, EveryCaseOneByteAtATime) {
  for (const DecodeCase& c : DecodeCases()) {
    std::vector<std::size_t> cuts;
    for (std::size_t i = 1; i < c.in.size(); ++i) cuts.push_back(i);
    TelnetCodec codec = Started();
    const Decoded got = DecodeInPieces(codec, c.in, cuts);
    EXPECT_EQ(got.data, c.data) << c.name;
    EXPECT_EQ(got.reply, c.reply) << c.name;
  }
}

TEST(TelnetCodecDecode, SixtyFourKilobytesOfIac) {
  const std::string iacs(64 * 1024, '\xff');
  std::vector<std::size_t> reads;
  // The first cut falls after 4095 bytes and later ones 4096 further on, so each read but the last
  // ends with half a pair. The last cut is 65535, which also fits the longer inputs below.
  for (std::size_t at = 4095; at < iacs.size(); at += 4096) reads.push_back(at);  // odd: IAC ends each read
  TelnetCodec codec = Started();
  Decoded got = DecodeInPieces(codec, iacs, reads);
  EXPECT_EQ(got.data, std::string(32 * 1024, '\xff'));
  EXPECT_EQ(got.reply, "");

  std::string nops;
  for (int i = 0; i < 32 * 1024; ++i) nops += Bytes({kIac, kNop});
  // The same codec goes on, so the run above must have left no IAC pending. The cuts now fall
  // between IAC and NOP.
  got = DecodeInPieces(codec, nops + "k", reads);
  EXPECT_EQ(got.data, "k");

  // An odd run leaves an IAC pending; the next byte completes a command.
  got = DecodeInPieces(codec, std::string(64 * 1024 + 1, '\xff') + Bytes({kNop}) + "k", reads);
  // The 65537 bytes of 255 make 32768 pairs and one IAC over, which takes the NOP as its command;
  // only the k follows the pairs.
  EXPECT_EQ(got.data, std::string(32 * 1024, '\xff') + "k");
}

TEST(TelnetCodec, OpeningOffersCharacterModeEchoAndBinary) {
  TelnetCodec codec;
  std::string wire;
  codec.Start(wire);
  // The order of the offers is part of what is checked, not just their presence.
  EXPECT_EQ(wire, Cmd(kWill, kBinary) + Cmd(kDo, kBinary) + Cmd(kWill, kEcho) + Cmd(kWill, kSuppressGoAhead) +
                      Cmd(kDo, kSuppressGoAhead));
  EXPECT_FALSE(codec.OursOn(kEcho)) << "not before the caller agrees";
  std::string data, reply;
  const std::string yes = Cmd(kDo, kEcho) + Cmd(kDo, kBinary) + Cmd(kWill, kBinary);
  codec.Decode(yes.data(), yes.size(), data, reply);
  EXPECT_TRUE(codec.OursOn(kEcho));
  EXPECT_TRUE(codec.OursOn(kBinary));
  EXPECT_TRUE(codec.TheirsOn(kBinary));
  // We asked for this with DO, but the answer above holds no WILL for it, so it stays off: each
  // direction of an option is agreed separately.
  EXPECT_FALSE(codec.TheirsOn(kSuppressGoAhead));
}

// Two ends with the same rules, each answering what the other says, fall
// silent after a round or two.
TEST(TelnetCodec, TwoEndsSettleWithoutAnsweringEachOtherForEver) {
  TelnetCodec server, client;
  std::string to_client, to_server;
  server.Start(to_client);
  client.Start(to_server);
  int rounds = 0;
  // The cap makes an endless exchange fail the test instead of hanging it. In round one each end
  // answers the other's WILL echo with DONT; in round two those DONTs need no answer, so both
  // strings are empty after two rounds.
  while ((!to_client.empty() || !to_server.empty()) && rounds < 10) {
    std::string data, a, b;
    client.Decode(to_client.data(), to_client.size(), data, a);
    server.Decode(to_server.data(), to_server.size(), data, b);
    EXPECT_EQ(data, "");
    // Both ends have read before either string is replaced, so the replies of one round are read
    // in the next.
    to_server = a;
    to_client = b;
    ++rounds;
  }
  EXPECT_LE(rounds, 2);
  EXPECT_TRUE(server.OursOn(kBinary));
  EXPECT_TRUE(server.TheirsOn(kSuppressGoAhead));
  EXPECT_FALSE(server.OursOn(kEcho)) << "each refuses the other's echo";
}

struct EncodeCase {
  const char* name;
  bool binary;  // the caller agreed to binary output
  std::string door;
  std::string wire;
};

TEST(TelnetCodecEncode, ByteTwoFiftyFiveDoubledAndCrKeptApartFromWhatFollows) {
  // Outside binary a CR not followed by LF gets a NUL, and so does one that ends the block: the
  // codec does not wait for the next block to see what follows. In binary only 255 is changed.
  const std::vector<EncodeCase> cases = {
      {"255 doubled", true, "a\xff" "b\xff", "a\xff\xff" "b\xff\xff"},
      {"CR LF as it is", false, "x\r\ny", "x\r\ny"},
      {"bare CR before binary", false, "x\ry\r", std::string("x\r\0y\r\0", 6)},
      {"bare CR in binary", true, "x\ry\r", "x\ry\r"},
      {"all other bytes unchanged", true, std::string("\0\x1b[1;37m\xdb\xfe", 10), std::string("\0\x1b[1;37m\xdb\xfe", 10)},
  };
  for (const EncodeCase& c : cases) {
    TelnetCodec codec = Started();
    if (c.binary) {
      std::string data, reply;
      const std::string yes = Cmd(kDo, kBinary);
      codec.Decode(yes.data(), yes.size(), data, reply);
    }
    // The text already there shows that Encode appends.
    std::string wire = "kept";
    codec.Encode(c.door, wire);
    EXPECT_EQ(wire, "kept" + c.wire) << c.name;
  }
}

// A long block whose CRs and 255s stand at every distance from one
// another (adjacent, at its ends, far apart) encodes as byte-by-byte
// escaping does, in both modes, by shuffles and by the loop.
TEST(TelnetCodecEncode, LongBlockWithSpecialsAnywhereMatchesByteByByteEscaping) {
  for (const unsigned spread : {97u, 5u, 3u})  // sparse, dense, nearly all
  for (const bool binary : {false, true})
  for (const bool shuffles : {true, false}) {
    std::string door;
    unsigned seed = 7;
    for (int i = 0; i < 200000; ++i) {
      // The unsigned arithmetic wraps, and the fixed seed gives the same block on each run.
      seed = seed * 1103515245u + 12345u;
      // Picks 0, 1 and 2 are the special bytes, so a spread of 3 leaves no letters, 5 makes about
      // three bytes in five special, and 97 about three in 97.
      const unsigned pick = (seed >> 16) % spread;
      door += pick == 0 ? '\xff' : pick == 1 ? '\r' : pick == 2 ? '\n' : static_cast<char>('A' + pick % 26);
    }
    // Puts specials at both ends whatever the generator gave. Outside binary the opening CR gains
    // a NUL, the two 255s become four, the next CR gains a NUL and the CR LF stays.
    door = "\r\xff\xff\r\r\n" + door + "\xff\r\r";
    std::string expected;
    for (std::size_t i = 0; i < door.size(); ++i) {
      expected += door[i];
      if (door[i] == '\xff') expected += '\xff';
      if (door[i] == '\r' && !binary && (i + 1 == door.size() || door[i + 1] != '\n')) expected += '\0';
    }
    TelnetCodec codec = Started(shuffles);
    if (binary) {
      std::string data, reply;
      const std::string yes = Cmd(kDo, kBinary);
      codec.Decode(yes.data(), yes.size(), data, reply);
    }
    std::string wire;
    codec.Encode(door, wire);
    // Compared as a plain truth value, so a failure does not print two strings of over 200000
    // bytes.
    EXPECT_TRUE(wire == expected) << (binary ? "binary" : "not binary") << ", one in " << spread
                                  << (shuffles ? ", shuffles" : ", loop");
  }
}

TEST(Utf8OutputCodec, GlyphsInUtf8AndTelnetEscapingBelow) {
  Utf8OutputCodec alone;
  std::string wire;
  alone.Encode("A\xdb\xff\x1b[0m\r\n\x01", wire);
  // Bytes 0xDB and 0xFF become multi-byte glyphs, while ESC, CR, LF and byte 1 pass through
  // unchanged.
  EXPECT_EQ(wire, "A\xe2\x96\x88\xc2\xa0\x1b[0m\r\n\x01");

  TelnetCodec telnet = Started();
  // The codec works through this pointer in the calls below, so the telnet codec is declared first
  // and outlives it.
  Utf8OutputCodec both(&telnet);
  wire.clear();
  both.Start(wire);
  EXPECT_EQ(wire, "") << "the offers went out with the line's start";
  both.Encode("\xff\r", wire);
  EXPECT_EQ(wire, std::string("\xc2\xa0\r\0", 4)) << "no byte 255 left to double; CR as telnet wants";

  const std::string in = "\xc3\xa9" + Bytes({kIac, kIac}) + Cmd(kWill, 31);
  std::string data, reply;
  both.Decode(in.data(), in.size(), data, reply);
  EXPECT_EQ(data, "\xc3\xa9\xff") << "typed bytes stay bytes";
  EXPECT_EQ(reply, Cmd(kDont, 31));
}

}  // namespace
