// Asking the caller's terminal whether it speaks UTF-8 and how it lays text
// out: the bytes sent, what each kind of terminal's answers decide, how long
// the door waits (on the virtual clock), and answers that come too late.
#include <gtest/gtest.h>

#include <string>

#include "door/display/output_core.h"
#include "door/info/door_info.h"
#include "door/link/key_input.h"
#include "door/link/terminal_probe.h"
#include "line/line.h"
#include "line/line_forms.h"
#include "support/door_harness.h"
#include "support/slow_terminal.h"

namespace {

using namespace std::string_literals;

const std::string kLayoutQuestion = "\x1b[1;80H \x1b[6n";
const std::string kProbe = "\x1b[s\x1b[1;1H\xc3\xa9\x1b[6n" + kLayoutQuestion;
const std::string kUndo = "\x1b[1;1H  \x1b[u";
// A line that lays text out as the console does adds ESC[H to a clear.
const std::string kClear = "\x1b[2J";
const std::string kClearAndHome = "\x1b[2J\x1b[H";
// Answers to the layout question.
const std::string kWrapsAtOnce = "\x1b[2;1R", kHoldsTheWrap = "\x1b[1;80R", kWider = "\x1b[1;81R";
const std::string kCorner = "\xc9";               // ╔ in CP437
const std::string kCornerUtf8 = "\xe2\x95\x94";   // and in UTF-8

struct TerminalCase {
  const char* name;
  std::string answer;
  std::int64_t delay_ms;
  bool utf8;
  bool layout;             // the line was asked for the console's layout
  std::int64_t waited_ms;  // on the virtual clock, at most
  int owed;                // answers still owed
};

// Shown by name in the test's listing, not as bytes.
void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.name; }

class Terminals : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(Terminals, TheAnswersDecideTheCharacterSetAndTheLayout) {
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
  DoorWrite(h.door, kCorner + kClear);
  EXPECT_EQ(h.CallerReceived(), (c.utf8 ? kCornerUtf8 : kCorner) + (c.layout ? kClearAndHome : kClear));
  EXPECT_EQ(h.door.Call.AnswersOwed, c.owed);
  EXPECT_TRUE(h.door.Switches.IdleRelease);
}

INSTANTIATE_TEST_SUITE_P(
    Probe, Terminals,
    ::testing::Values(TerminalCase{"ansi_bbs_utf8", "\x1b[1;2R" + kWrapsAtOnce, 0, true, false, 1, 0},
                      TerminalCase{"ansi_bbs_cp437", "\x1b[1;3R" + kWrapsAtOnce, 0, false, false, 1, 0},
                      TerminalCase{"vt_utf8", "\x1b[1;2R" + kHoldsTheWrap, 0, true, true, 1, 0},
                      TerminalCase{"wider_window", "\x1b[1;2R" + kWider, 0, true, true, 1, 0},
                      TerminalCase{"narrower_window", "\x1b[1;2R\x1b[1;40R", 0, true, false, 1, 0},
                      TerminalCase{"answer_after_a_while", "\x1b[1;2R" + kHoldsTheWrap, 900, true, true, 901, 0},
                      TerminalCase{"keys_before_the_answers", "ab\x1b[\x1b[1;2Rc" + kHoldsTheWrap, 0, true, true, 1, 0},
                      TerminalCase{"only_the_first", "\x1b[1;2R", 0, true, false, 1000, 1},
                      TerminalCase{"never", "", 0, false, false, 1000, 2},
                      TerminalCase{"no_report", "\x1b[2~", 0, false, false, 1000, 2},
                      TerminalCase{"too_late", "\x1b[1;2R" + kHoldsTheWrap, 1000, false, false, 1000, 2}),
    [](const ::testing::TestParamInfo<TerminalCase>& param) { return std::string(param.param.name); });

// The answers in pieces, over two reads: each is put together; a report
// whose end never comes is still owed.
TEST(ProbeTerminal, AnswersSplitOverReadsArePutTogether) {
  struct Case {
    std::string first, later;
    std::string after_clear;
    int owed;
  } cases[] = {
      {"\x1b[1;", "2R\x1b[1;80R", kCornerUtf8 + kClearAndHome, 0},
      {"\x1b[1;2R\x1b", "[1;80R", kCornerUtf8 + kClearAndHome, 0},
      {"\x1b[1", ";2R\x1b[1;8", kCornerUtf8 + kClear, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.later);
    DoorHarness h;
    h.charset_auto = true;
    h.StartRemote();
    h.CallerTypes(c.first);
    {
      SlowTerminal terminal(h, c.later, 100);
      ProbeTerminal(h.door);
    }
    h.CallerReceived();
    DoorWrite(h.door, kCorner + kClear);
    EXPECT_EQ(h.CallerReceived(), c.after_clear);
    EXPECT_EQ(h.door.Call.AnswersOwed, c.owed);
  }
}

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
    ASSERT_EQ(h.door.Call.AnswersOwed, 2);
    h.door.Call.AnswersOwed = 1;  // the first came in time: one is still owed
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
  EXPECT_EQ(h.door.Call.AnswersOwed, 2);
}

// With the character set given, only the layout is asked; a probe asked
// for twice asks the character set once; a local call asks nothing.
TEST(ProbeTerminal, TheCharacterSetIsAskedOnlyWhereThereIsAChoice) {
  {
    DoorHarness h;  // a line whose character set was set
    h.StartRemote();
    h.CallerTypes(kHoldsTheWrap);
    ProbeTerminal(h.door);
    EXPECT_EQ(h.CallerReceived(), "\x1b[s" + kLayoutQuestion + "\x1b[u");
    EXPECT_EQ(h.door.Call.AnswersOwed, 0);
    DoorWrite(h.door, kClear);
    EXPECT_EQ(h.CallerReceived(), kClearAndHome);
  }
  {
    DoorHarness h;
    h.charset_auto = true;
    h.StartRemote();
    h.CallerTypes("\x1b[1;2R" + kWrapsAtOnce);
    ProbeTerminal(h.door);
    h.CallerReceived();
    h.CallerTypes(kWrapsAtOnce);
    ProbeTerminal(h.door);
    EXPECT_EQ(h.CallerReceived(), "\x1b[s" + kLayoutQuestion + "\x1b[u");
  }
  {
    DoorHarness h;  // a local call
    h.StartLocal();
    const std::int64_t slept = h.clock.slept_ms();
    ProbeTerminal(h.door);
    EXPECT_EQ(h.clock.slept_ms(), slept);
  }
}

// On the fake line: the door asks the line for the console's layout, and
// nothing more, where the terminal holds the wrap.
TEST(ProbeTerminal, AVtTerminalGetsTheConsolesLayoutFromTheLine) {
  for (const std::string& answer : {kHoldsTheWrap, kWider, kWrapsAtOnce}) {
    DoorHarness h(CallerOn::kFakeLink);
    h.StartRemote();
    h.CallerTypes(answer);
    ProbeTerminal(h.door);
    EXPECT_EQ(h.fake.LayoutMatched(), answer != kWrapsAtOnce) << answer.substr(1);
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
