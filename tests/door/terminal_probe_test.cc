// Asking the caller's terminal whether it speaks UTF-8: the bytes sent,
// what each kind of terminal's answer decides, how long the door waits (on
// the virtual clock), and an answer that comes too late.
#include <gtest/gtest.h>

#include <string>

#include "door/link/terminal_probe.h"
#include "door/display/output_core.h"
#include "door/info/door_info.h"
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
  DoorHarness h;
  h.charset_auto = true;
  h.StartRemote();
  const std::int64_t start = h.clock.MonotonicMs();
  {
    SlowTerminal terminal(h, c.answer, c.delay_ms);
    ProbeTerminal(h.door);
  }
  EXPECT_LE(h.clock.MonotonicMs() - start, c.waited_ms);
  EXPECT_GE(h.clock.MonotonicMs() - start, c.delay_ms < 1000 ? c.delay_ms : 1000);
  EXPECT_EQ(h.CallerReceived(), kProbe + kUndo);
  EXPECT_FALSE(h.door.line.CharsetUndecided());
  DoorWrite(h.door, kCorner);
  EXPECT_EQ(h.CallerReceived(), c.utf8 ? kCornerUtf8 : kCorner);
  EXPECT_EQ(h.door.Call.AnswersOwed, c.waited_ms >= 1000 ? 1 : 0);
  EXPECT_TRUE(h.door.Switches.IdleRelease);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(h.Row(row), row == 1 ? kCorner : "") << row;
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
TEST(ProbeTerminal, LateAnswerIsSwallowedWhenItComes) {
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
    DoorHarness h;
    h.charset_auto = true;
    h.StartRemote();
    ProbeTerminal(h.door);
    ASSERT_EQ(h.door.Call.AnswersOwed, 1);
    h.CallerTypes(c.first);
    {
      SlowTerminal terminal(h, c.later, 30);
      if (c.poll) {
        while (!KeyReady(h.door)) PollKey(h.door);
        EXPECT_EQ(PollKey(h.door), 'x') << c.first.size();
      } else {
        EXPECT_EQ(GetKey(h.door), 'x') << c.first.size();
      }
    }
    EXPECT_EQ(h.door.Call.AnswersOwed, 0);
    h.CallerTypes("\x1b[1;3R");
    h.line.Pump();  // the wait's wake-up, which tells the line that more has come
    EXPECT_TRUE(KeyReady(h.door));
    EXPECT_EQ(GetKey(h.door), 27);
  }
}

// The terminal has said nothing yet: its keys are keys, an ESC alone too.
TEST(ProbeTerminal, KeysStillKeysWhileAnAnswerIsOwed) {
  DoorHarness h;
  h.charset_auto = true;
  h.StartRemote();
  ProbeTerminal(h.door);
  h.CallerTypes("\x1b" "a\x1b[A");
  EXPECT_EQ(GetKey(h.door), 27);
  EXPECT_EQ(GetKey(h.door), 'a');
  EXPECT_EQ(GetKey(h.door), 27);
  EXPECT_EQ(h.door.Call.AnswersOwed, 1);
}

TEST(ProbeTerminal, NothingSentWhereThereIsNoChoice) {
  {
    DoorHarness h;  // a line whose character set was set
    h.StartRemote();
    const std::int64_t slept = h.clock.slept_ms();
    ProbeTerminal(h.door);
    EXPECT_EQ(h.CallerReceived(), "");
    EXPECT_EQ(h.clock.slept_ms(), slept);
  }
  {
    DoorHarness h;  // a probe asked for twice: one is made
    h.charset_auto = true;
    h.StartRemote();
    h.CallerTypes("\x1b[1;2R");
    ProbeTerminal(h.door);
    h.CallerReceived();
    ProbeTerminal(h.door);
    EXPECT_EQ(h.CallerReceived(), "");
  }
  {
    DoorHarness h;  // a local call
    h.StartLocal();
    const std::int64_t slept = h.clock.slept_ms();
    ProbeTerminal(h.door);
    EXPECT_EQ(h.clock.slept_ms(), slept);
  }
}

TEST(ProbeTerminal, CallerWhoHangsUpMeanwhileEndsTheDoor) {
  DoorHarness h;
  h.charset_auto = true;
  h.StartRemote();
  h.CallerHangsUp();
  EXPECT_DOOR_EXITS_ON(h.door, ProbeTerminal(h.door), 0);
}

}  // namespace
