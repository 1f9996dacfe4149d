// Asking the caller's terminal whether it speaks UTF-8: the bytes sent,
// what each kind of terminal's answer decides, how long the door waits (on
// the virtual clock), and an answer that comes too late.
#include <gtest/gtest.h>

#include <string>

#include "door/link/charset_probe.h"
#include "door/display/output_core.h"
#include "door/info/door.h"
#include "door/link/key_input.h"
#include "platform/line.h"
#include "platform/line_forms.h"
#include "support/door_harness.h"
#include "support/slow_terminal.h"

namespace {

using namespace std::string_literals;

const std::string kProbe = "\x1b[s\x1b[1;1H\xc3\xa9\x1b[6n";
const std::string kUndo = "\x1b[1;1H  \x1b[u";
const std::string kCorner = "\xc9";               // ╔ in CP437
const std::string kCornerUtf8 = "\xe2\x95\x94";   // and in UTF-8

struct TerminalCase {
  const char* name;
  std::string answer;
  std::int64_t delay_ms;
  bool utf8;
  std::int64_t waited_ms;  // on the virtual clock, at most
};

class Terminals : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(Terminals, OneColumnIsUtf8AndAnythingElseCp437) {
  const TerminalCase& c = GetParam();
  DoorHarness door;
  door.charset_auto = true;
  door.StartRemote();
  const std::int64_t start = door.clock.MonotonicMs();
  {
    SlowTerminal terminal(door, c.answer, c.delay_ms);
    ProbeCharset();
  }
  EXPECT_LE(door.clock.MonotonicMs() - start, c.waited_ms);
  EXPECT_GE(door.clock.MonotonicMs() - start, c.delay_ms < 1000 ? c.delay_ms : 1000);
  EXPECT_EQ(door.CallerReceived(), kProbe + kUndo);
  EXPECT_FALSE(LineCharsetUndecided());
  DoorWrite(kCorner);
  EXPECT_EQ(door.CallerReceived(), c.utf8 ? kCornerUtf8 : kCorner);
  EXPECT_EQ(DoorInfo.Call.AnswersOwed, c.waited_ms >= 1000 ? 1 : 0);
  EXPECT_TRUE(DoorInfo.Switches.IdleRelease);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(DoorHarness::Row(row), row == 1 ? kCorner : "") << row;
}

INSTANTIATE_TEST_SUITE_P(
    Probe, Terminals,
    ::testing::Values(TerminalCase{"one_column", "\x1b[1;2R", 0, true, 1},
                      TerminalCase{"two_columns", "\x1b[1;3R", 0, false, 1},
                      TerminalCase{"answer_after_a_while", "\x1b[1;2R", 900, true, 901},
                      TerminalCase{"keys_before_the_answer", "ab\x1b[\x1b[1;2R", 0, true, 1},
                      TerminalCase{"never", "", 0, false, 1000},
                      TerminalCase{"no_report", "\x1b[2~", 0, false, 1000},
                      TerminalCase{"too_late", "\x1b[1;2R", 1000, false, 1000}),
    [](const ::testing::TestParamInfo<TerminalCase>& info) { return std::string(info.param.name); });

// The answer of a terminal that answered after the wait reaches no key
// reader: whole or in pieces, through GetKey, PollKey or KeyReady. One
// answer was owed: a second report is a key again.
TEST(ProbeCharset, LateAnswerIsSwallowedWhenItComes) {
  struct Case {
    std::string first, later;
    bool poll;
  } cases[] = {
      {"", "\x1b[1;3Rx", false},
      {"\x1b", "[1;3Rx", false},
      {"\x1b[1", ";3Rx", false},
      {"", "\x1b[1;3Rx", true},
  };
  for (const Case& c : cases) {
    DoorHarness door;
    door.charset_auto = true;
    door.StartRemote();
    ProbeCharset();
    ASSERT_EQ(DoorInfo.Call.AnswersOwed, 1);
    door.CallerTypes(c.first);
    {
      SlowTerminal terminal(door, c.later, 30);
      if (c.poll) {
        while (!KeyReady()) PollKey();
        EXPECT_EQ(PollKey(), 'x') << c.first.size();
      } else {
        EXPECT_EQ(GetKey(), 'x') << c.first.size();
      }
    }
    EXPECT_EQ(DoorInfo.Call.AnswersOwed, 0);
    door.CallerTypes("\x1b[1;3R");
    LinePump();  // the wait's wake-up, which tells the line that more has come
    EXPECT_TRUE(KeyReady());
    EXPECT_EQ(GetKey(), 27);
  }
}

// The terminal has said nothing yet: its keys are keys, an ESC alone too.
TEST(ProbeCharset, KeysStillKeysWhileAnAnswerIsOwed) {
  DoorHarness door;
  door.charset_auto = true;
  door.StartRemote();
  ProbeCharset();
  door.CallerTypes("\x1b" "a\x1b[A");
  EXPECT_EQ(GetKey(), 27);
  EXPECT_EQ(GetKey(), 'a');
  EXPECT_EQ(GetKey(), 27);
  EXPECT_EQ(DoorInfo.Call.AnswersOwed, 1);
}

TEST(ProbeCharset, NothingSentWhereThereIsNoChoice) {
  {
    DoorHarness door;  // a line whose character set was set
    door.StartRemote();
    const std::int64_t slept = door.clock.slept_ms();
    ProbeCharset();
    EXPECT_EQ(door.CallerReceived(), "");
    EXPECT_EQ(door.clock.slept_ms(), slept);
  }
  {
    DoorHarness door;  // a probe asked for twice: one is made
    door.charset_auto = true;
    door.StartRemote();
    door.CallerTypes("\x1b[1;2R");
    ProbeCharset();
    door.CallerReceived();
    ProbeCharset();
    EXPECT_EQ(door.CallerReceived(), "");
  }
  {
    DoorHarness door;  // a local call
    door.StartLocal();
    const std::int64_t slept = door.clock.slept_ms();
    ProbeCharset();
    EXPECT_EQ(door.clock.slept_ms(), slept);
  }
}

TEST(ProbeCharset, CallerWhoHangsUpMeanwhileEndsTheDoor) {
  DoorHarness door;
  door.charset_auto = true;
  door.StartRemote();
  door.CallerHangsUp();
  EXPECT_DOOR_EXITS(ProbeCharset(), 0);
}

}  // namespace
