// Asking the caller's terminal for its cursor position: what is sent, which
// answers count, what the detection leaves behind, and how long it waits
// (counted in waits of the virtual clock, never in real time).
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "door/display/output_core.h"
#include "door/info/door_info.h"
#include "door/link/ansi_detect.h"
#include "door/link/key_input.h"
#include "line/line.h"
#include "support/door_harness.h"
#include "support/slow_terminal.h"

namespace {

// ESC [6n asks a terminal to report its cursor position, which it does as ESC [ row ; column R.
// The query is four bytes long and is followed by as many backspaces.
const std::string kQuery = "\x1b[6n\b\b\b\b";

TEST(DetectAnsi, SendsTheQueryToTheCallerOnly) {
  DoorHarness h;
  h.StartRemote(kModePlain);
  // Takes away what the start of the call sent, so that the later check sees the query alone.
  h.CallerReceived();
  const int x = h.door.console.WhereX(), y = h.door.console.WhereY();
  // The answer is waiting before the question is asked, so the test needs no second thread and no
  // waiting.
  h.CallerTypes("\x1b[12;40R");
  EXPECT_TRUE(DetectAnsi(h.door));
  EXPECT_EQ(h.CallerReceived(), kQuery);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(h.Row(row), "") << row;
  EXPECT_EQ(h.door.console.WhereX(), x);
  EXPECT_EQ(h.door.console.WhereY(), y);
}

struct AnswerCase {
  const char* name;
  std::string caller, local;  // typed before the detection starts
  bool ansi;
  std::string left;  // keys still waiting afterwards
};

// Shown by name in the test's listing, not as bytes.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class Answers : public ::testing::TestWithParam<AnswerCase> {};

// The position itself is not looked at: ESC, "[" and "R" each have to turn up once, in whatever
// order and from whichever keyboard. The keys read while looking are used up even when no answer
// comes of them.
TEST_P(Answers, EscBracketAndRInAnyOrderFromEitherSide) {
  const AnswerCase& c = GetParam();
  DoorHarness h;
  h.StartRemote();
  if (!c.caller.empty()) h.CallerTypes(c.caller);
  h.LocalTypes(c.local);
  EXPECT_EQ(DetectAnsi(h.door), c.ansi);
  std::string left;
  // PollKey does not wait; '\0' means that no key is left, which ends the loop.
  for (char k; (k = PollKey(h.door)) != '\0';) left += k;
  EXPECT_EQ(left, c.left);
}

INSTANTIATE_TEST_SUITE_P(
    Detection, Answers,
    ::testing::Values(
        AnswerCase{"answer_consumed_up_to_its_R", "\x1b[12;40Rxy", "", true, "xy"},
        AnswerCase{"keys_typed_locally_count", "", "\x1b[R", true, ""},
        AnswerCase{"caller_types_bracket_R_escape", "[R\x1b", "", true, ""},
        AnswerCase{"marks_from_both_sides", "[R", "\x1b", true, ""},
        AnswerCase{"no_R_is_no_answer", "\x1b[12;40", "", false, ""},
        AnswerCase{"letters_alone_are_no_answer", "RRR[[[", "", false, ""}),
    [](const ::testing::TestParamInfo<AnswerCase>& param) { return std::string(param.param.name); });

struct PassCase {
  std::uint16_t polls;
  int waits;
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.polls << " polls"; }

class SilentTerminal : public ::testing::TestWithParam<PassCase> {};

// The count of waits is one more than DetectPolls, so even a setting of 0 waits once before giving
// up.
TEST_P(SilentTerminal, GivesUpAfterThePollsPlusOne) {
  DoorHarness h;
  h.StartRemote();
  h.door.Switches.DetectPolls = GetParam().polls;
  // An empty answer makes a terminal that never replies and only counts the waits.
  SlowTerminal terminal(h, "", 0);
  const std::int64_t start = h.clock.MonotonicMs();
  EXPECT_FALSE(DetectAnsi(h.door));
  EXPECT_EQ(terminal.waits, GetParam().waits);
  // Each wait lasts a millisecond at most: a few seconds in all.
  EXPECT_LE(h.clock.MonotonicMs() - start, GetParam().waits);
}

INSTANTIATE_TEST_SUITE_P(Passes, SilentTerminal,
                         ::testing::Values(PassCase{2500, 2501}, PassCase{10, 11}, PassCase{0, 1}));

TEST(DetectAnsi, LateAnswerIsSeenTheMomentItArrives) {
  for (std::int64_t delay : {0, 500, 2000}) {
    DoorHarness h;
    h.StartRemote();
    SlowTerminal terminal(h, "\x1b[1;1R", delay);
    EXPECT_TRUE(DetectAnsi(h.door)) << delay;
    // Makes sure that the answer did arrive before its time is used; the next line then allows one
    // wait of a millisecond between arrival and detection.
    ASSERT_GE(terminal.arrived_at, 0) << delay;
    EXPECT_LE(h.clock.MonotonicMs() - terminal.arrived_at, 1) << delay;
  }
}

// An answer that comes after the door gave up is no key: the next key is
// the caller's own. A partial answer left no report owed.
TEST(DetectAnsi, AnswerAfterGivingUpIsSwallowed) {
  DoorHarness h;
  h.StartRemote();
  h.door.Switches.DetectPolls = 10;
  {
    // Lives only inside this block, so the silent terminal is gone before the late answer is
    // typed.
    SlowTerminal terminal(h, "", 0);
    EXPECT_FALSE(DetectAnsi(h.door));
  }
  h.CallerTypes("\x1b[24;80Rx");
  // The whole report, digits and all, must be dropped before 'x' is handed over; one report
  // settles the debt, so AnswersOwed is 0 again.
  EXPECT_EQ(GetKey(h.door), 'x');
  EXPECT_EQ(h.door.Call.AnswersOwed, 0);

  DoorHarness partial;
  partial.StartRemote();
  partial.door.Switches.DetectPolls = 10;
  partial.CallerTypes("\x1b[24");
  EXPECT_FALSE(DetectAnsi(partial.door));
  EXPECT_EQ(partial.door.Call.AnswersOwed, 0);
}

TEST(DetectAnsi, PutsBackTheWaitSwitches) {
  // Both starting values are tried because a fixed value put back at the end would pass for one of
  // them. The first call ends with an answer and the second by giving up, so both ways out have to
  // restore the switches.
  for (bool release : {true, false}) {
    DoorHarness h;
    h.StartRemote();
    h.door.Switches.IdleRelease = release;
    h.CallerTypes("\x1b[1;1R");
    EXPECT_TRUE(DetectAnsi(h.door));
    EXPECT_EQ(h.door.Switches.IdleRelease, release);
    EXPECT_TRUE(h.door.Switches.WaitForKey);
    EXPECT_FALSE(DetectAnsi(h.door));
    EXPECT_EQ(h.door.Switches.IdleRelease, release);
    EXPECT_TRUE(h.door.Switches.WaitForKey);
  }
}

TEST(DetectAnsi, BeforeTheLinkStartsSendsNothingAndWaitsNot) {
  DoorHarness h;
  // The line is attached by hand to one end of a socket pair, without starting the call as
  // StartRemote would. The other end shows whether anything was sent.
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  // Without this the read below would block for ever in the good case, where nothing was sent; now
  // it returns -1.
  fcntl(fds[1], F_SETFL, O_NONBLOCK);
  h.line.Attach(fds[0], fds[0], LineKind::kStream, true);
  EXPECT_FALSE(DetectAnsi(h.door));
  EXPECT_EQ(DoorGate(h.door), kResultNotStarted);
  // Pushes out anything still queued, so that a query merely held back would be noticed too.
  h.door.line.SendPending();
  char byte;
  EXPECT_EQ(read(fds[1], &byte, 1), -1) << "something was sent";
  EXPECT_EQ(h.clock.slept_ms(), 0);
  EXPECT_TRUE(h.door.Switches.IdleRelease);
  close(fds[1]);
}

TEST(DetectAnsi, CallerWhoHangsUpMeanwhileEndsTheDoor) {
  DoorHarness h;
  h.StartRemote();
  // The line is dead before the query goes out, so the detection must end the door with code 0 and
  // not report a caller without ANSI.
  h.CallerHangsUp();
  EXPECT_DOOR_EXITS_ON(h.door, DetectAnsi(h.door), 0);
}

}  // namespace
