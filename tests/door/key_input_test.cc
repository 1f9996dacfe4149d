// Keys from both sides and the edited input line.
#include <gtest/gtest.h>

#include "console/console.h"
#include "door/info/door_info.h"
#include "door/link/key_input.h"
#include "support/door_harness.h"
#include "support/slow_terminal.h"

namespace {

TEST(GetKey, TakesKeysFromEitherSide) {
  DoorHarness h;
  h.StartRemote();
  h.CallerTypes("r");
  EXPECT_EQ(GetKey(h.door), 'r');
  h.LocalTypes("w");
  EXPECT_EQ(GetKey(h.door), 'w');
}

TEST(GetKey, NulIsNoKeyAndExtendedKeysArriveAsScanCodes) {
  DoorHarness h;
  h.StartRemote();
  // The length of 2 keeps the NUL. From the caller it is skipped and GetKey goes on to the x; on
  // the local side it announces an extended key, whose scan code is the next byte.
  h.CallerTypes(std::string("\0x", 2));
  EXPECT_EQ(GetKey(h.door), 'x');
  h.LocalTypes(std::string("\0;", 2));  // F1
  EXPECT_EQ(GetKey(h.door), ';');
}

// Without a link GetKey has to return at once, since waiting for a key could last forever.
TEST(GetKey, ReturnsNulBeforeTheLinkStarts) {
  DoorHarness h;
  EXPECT_EQ(GetKey(h.door), '\0');
}

TEST(PollKey, OnePassWithoutWaiting) {
  DoorHarness h;
  h.StartRemote();
  h.LocalTypes(std::string("\0;", 2));
  // A count other than zero shows that taking a key resets it. PollKey hands over the NUL as a
  // pass of its own, where GetKey would skip it, so the scan code arrives with the second call.
  h.door.Clocks.IdleSeconds = 50;
  EXPECT_EQ(PollKey(h.door), '\0');
  EXPECT_EQ(PollKey(h.door), ';');
  EXPECT_EQ(PollKey(h.door), '\0');
  EXPECT_EQ(h.door.Clocks.IdleSeconds, 0);
  EXPECT_TRUE(h.door.Switches.WaitForKey);
}

TEST(FlushInput, DropsTypeAheadOnBothSides) {
  DoorHarness h;
  h.StartRemote();
  h.CallerTypes("abc");
  h.LocalTypes("def");
  // Makes sure that something is waiting first, as the check after the flush would prove nothing
  // on empty queues.
  EXPECT_TRUE(KeyReady(h.door));
  FlushInput(h.door);
  EXPECT_FALSE(KeyReady(h.door));
}

// One typed line: the limit and capitals switch given to InputLine, the caller's keys including
// the final CR, the text returned, and the exact bytes echoed. The CR itself is not echoed.
struct LineCase {
  const char* name;
  int maximum;
  bool capitals;
  std::string typed;
  std::string result;
  std::string echoed;
};

// Shown by name in the test's listing, not as bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class InputLineCases : public ::testing::TestWithParam<LineCase> {};

TEST_P(InputLineCases, EditsAndEchoes) {
  const LineCase& c = GetParam();
  DoorHarness h(CallerOn::kFakeLink);
  h.StartRemote();
  // Reading what the caller received also empties it, so the output of the start does not mix with
  // the echo checked below.
  h.CallerReceived();
  h.CallerTypes(c.typed);
  EXPECT_EQ(InputLine(h.door, c.maximum, c.capitals).str(), c.result);
  EXPECT_EQ(h.CallerReceived(), c.echoed);
}

// Bytes that must neither type nor edit: 1 to 31 without backspace, tab, CR, Ctrl-X and Ctrl-Y,
// then 128 to 255. DEL (127) is left out because it rubs out. ESC is included, and the 28 that
// follows it begins no key sequence.
const std::string kAllControl = [] {
  std::string s;
  for (int b = 1; b < 32; ++b)
    if (b != 8 && b != 9 && b != 13 && b != 24 && b != 25) s.push_back(static_cast<char>(b));
  for (int b = 128; b < 256; ++b) s.push_back(static_cast<char>(b));
  return s;
}();

INSTANTIATE_TEST_SUITE_P(
    Keys, InputLineCases,
    ::testing::Values(
        LineCase{"capitals", 2, true, "ab\r", "AB", "AB"},
        LineCase{"full_line_takes_only_editing_keys", 2, true, "abc\b\r", "A", "AB\b \b"},
        LineCase{"empty", 10, false, "\r", "", ""},
        LineCase{"backspace_on_empty", 10, false, "\b\bx\r", "x", "x"},
        LineCase{"del_rubs_out_like_backspace", 10, false, "hellx\x7fo\r", "hello", "hellx\b \bo"},
        LineCase{"del_and_backspace_in_turn", 10, false, "abc\x7f\bd\x7f\x7f\x7f\r", "", "abc\b \b\b \bd\b \b\b \b"},
        LineCase{"del_on_a_full_line", 2, false, "abc\x7fz\r", "az", "ab\b \bz"},
        LineCase{"cursor_and_function_keys_dropped", 20, false,
                 "he\x1b[Dl\x1bOPl\x1b[1;5Ao\x1b[11~\x1b[[A\r", "hello", "hello"},
        LineCase{"tab_five_blanks", 78, false, "\t\r", "     ", "     "},
        LineCase{"tab_to_the_limit", 8, false, "abcde\t\r", "abcde   ", "abcde   "},
        LineCase{"tab_at_limit_ignored", 3, false, "abc\t\r", "abc", "abc"},
        LineCase{"ctrl_x_erases_line", 20, false, "abc\x18z\r", "z", "abc\b\b\b   \b\b\bz"},
        LineCase{"ctrl_y_erases_word", 20, false, "HELLO WORLD\x19\r", "HELLO",
                 "HELLO WORLD\b \b\b \b\b \b\b \b\b \b\b \b"},
        LineCase{"ctrl_y_single_word", 20, false, "HELLO\x19\r", "", "HELLO\b \b\b \b\b \b\b \b\b \b"},
        LineCase{"control_and_high_bytes_dropped", 20, false, kAllControl + "ok\r", "ok", "ok"},
        LineCase{"line_holds_80_at_most", 200, false, std::string(90, 'x') + "\r",
                 std::string(80, 'x'), std::string(80, 'x')}),
    [](const ::testing::TestParamInfo<LineCase>& param) { return std::string(param.param.name); });

TEST(InputLine, StartsFromThePresetWithoutEchoingIt) {
  DoorHarness h;
  h.StartRemote();
  h.CallerReceived();
  // The preset is part of the returned line but is not sent, so whoever sets it must have shown it
  // already. It serves one line only and is empty afterwards.
  h.door.Switches.InputPreset = "pre";
  h.CallerTypes("x\r");
  EXPECT_EQ(InputLine(h.door, 10, false).str(), "prex");
  EXPECT_EQ(h.CallerReceived(), "x");
  EXPECT_TRUE(h.door.Switches.InputPreset.empty());
}

TEST(InputLine, EchoCharHidesWhatIsTyped) {
  DoorHarness h;
  h.StartRemote();
  h.CallerReceived();
  // Only the echo is replaced, one star for each character. The returned line holds the real text.
  h.door.Switches.EchoChar = '*';
  h.CallerTypes("pw\r");
  EXPECT_EQ(InputLine(h.door, 10, false).str(), "pw");
  EXPECT_EQ(h.CallerReceived(), "**");
}

// What real terminals send for keys the door has no use for.
const char* const kTerminalKeys[] = {
    // xterm: cursor keys in normal and application mode, editing keys,
    // F1-F12, and the same with Shift, Ctrl, Alt
    "\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D", "\x1b[H", "\x1b[F", "\x1bOA", "\x1bOD",
    "\x1bOH", "\x1bOF", "\x1b[2~", "\x1b[3~", "\x1b[5~", "\x1b[6~", "\x1bOP", "\x1bOQ",
    "\x1bOR", "\x1bOS", "\x1b[15~", "\x1b[17~", "\x1b[18~", "\x1b[19~", "\x1b[20~",
    "\x1b[21~", "\x1b[23~", "\x1b[24~", "\x1b[1;5A", "\x1b[1;2D", "\x1b[1;3H", "\x1b[1;8F",
    "\x1b[3;5~", "\x1b[6;2~", "\x1b[1;2P", "\x1b[1;5S", "\x1b[15;5~", "\x1b[24;6~",
    // VT100 and VT220: Find, Select, Help, Do, and the keypad's Enter
    "\x1b[1~", "\x1b[4~", "\x1b[28~", "\x1b[29~", "\x1bOM",
    // PuTTY: its F1-F4 and SCO function keys
    "\x1b[11~", "\x1b[12~", "\x1b[13~", "\x1b[14~", "\x1b[M", "\x1b[N", "\x1b[X",
    // ANSI-BBS terminals: End, Insert, PgUp, PgDn
    "\x1b[K", "\x1b[@", "\x1b[V", "\x1b[U",
    // the Linux console's F1-F5
    "\x1b[[A", "\x1b[[B", "\x1b[[C", "\x1b[[D", "\x1b[[E",
    // rxvt: shifted and controlled keys
    "\x1b[2$", "\x1b[11^", "\x1b[3@", "\x1bOa", "\x1b[a",
};

TEST(GetKey, EveryTerminalKeyIsOneEscWholeOrSplitAtAnyByte) {
  for (const std::string key : kTerminalKeys) {
    // The split starts at 1, so the ESC is always in the first part. At key.size() the whole key
    // comes at once and only the x is late.
    for (std::size_t split = 1; split <= key.size(); ++split) {
      DoorHarness h(CallerOn::kFakeLink);
      h.StartRemote();
      h.CallerTypes(key.substr(0, split));
      // The rest comes a moment later, as from a read of its own.
      SlowTerminal terminal(h, key.substr(split) + "x", 10);
      // The message leaves out the leading ESC, so that a failure does not print a live sequence
      // to the tester's terminal.
      EXPECT_EQ(GetKey(h.door), 27) << key.substr(1) << " split at " << split;
      // If any byte of the sequence were left over, it would come out here before the x.
      EXPECT_EQ(GetKey(h.door), 'x') << key.substr(1) << " split at " << split;
    }
  }
}

TEST(GetKey, EscAloneIsEsc) {
  // The bytes in "later" arrive after a delay of 60, where the test above uses 10. That is past
  // the time GetKey waits for the rest of a sequence, so they count as keys of their own.
  struct Case {
    std::string typed, later;
    std::string keys;
  } cases[] = {
      {"\x1b", "", "\x1b"},
      {"\x1bx", "", "\x1bx"},              // ESC, then an ordinary key
      {"\x1b\x1b[A", "", "\x1b\x1b"},      // ESC before a sequence: two ESCs
      {"\x1b", "[A", "\x1b[A"},            // the rest came too late: typed keys
      {"\x1b[", "A", "\x1b[A"},            // ESC [ typed by hand
      {"\x1b[1;5\r", "", "\x1b\r"},        // a sequence broken off by a key
      {"\x1b[1;5", "", "\x1b"},            // cut short: one ESC
      {"\x1b[" + std::string(100, '1') + "~y", "", "\x1by"},  // overlong: swallowed
  };
  for (const Case& c : cases) {
    DoorHarness h(CallerOn::kFakeLink);
    h.StartRemote();
    h.CallerTypes(c.typed);
    std::string keys;
    {
      // The loop reads just as many keys as are expected, since one more GetKey would wait for a
      // key that never comes. A surplus key is caught by the RemoteKeyReady check instead.
      SlowTerminal terminal(h, c.later, 60);
      while (keys.size() < c.keys.size()) keys += GetKey(h.door);
    }
    EXPECT_EQ(keys, c.keys) << c.typed.substr(1);
    EXPECT_FALSE(RemoteKeyReady(h.door)) << c.typed.substr(1);
  }
}

TEST(GetKey, CallerWhoHangsUpInASequenceEndsTheDoor) {
  DoorHarness h(CallerOn::kFakeLink);
  h.StartRemote();
  // GetKey is still waiting for the end of this sequence when it finds the carrier gone. It must
  // then end the door with code 0 and not report an ESC.
  h.CallerTypes("\x1b[1");
  h.CallerHangsUp();
  EXPECT_DOOR_EXITS_ON(h.door, GetKey(h.door), 0);
}

// Sequences are put together by GetKey alone. Code that polls gets the raw bytes and has to deal
// with the ESC and what follows itself.
TEST(PollKey, TakesTheCallersBytesOneByOne) {
  DoorHarness h(CallerOn::kFakeLink);
  h.StartRemote();
  h.CallerTypes("\x1b[A");
  EXPECT_EQ(PollKey(h.door), 27);
  EXPECT_EQ(PollKey(h.door), '[');
  EXPECT_EQ(PollKey(h.door), 'A');
  EXPECT_EQ(PollKey(h.door), '\0');
}

TEST(InputLine, LocalExtendedKeysTypeNoLetter) {
  DoorHarness h;
  h.StartRemote();
  h.CallerReceived();
  // A string of one NUL has to be built by length, because appending the literal "\0" would add
  // nothing.
  const std::string nul(1, '\0');
  // Left, F1, Up, PgDn, Del between the letters; a real semicolon stays.
  h.LocalTypes("a" + nul + "K" + nul + ";" + nul + "H" + "b" + nul + "Q" + nul + "S" + ";\r");
  // F1's scan code and the typed semicolon are the same byte. Only the NUL in front tells
  // InputLine to drop the first and keep the second.
  EXPECT_EQ(InputLine(h.door, 20, false).str(), "ab;");
  EXPECT_EQ(h.CallerReceived(), "ab;");
  h.LocalTypes(nul + ";");  // outside a line, F1 is still its scan code
  EXPECT_EQ(GetKey(h.door), ';');
}

}  // namespace
