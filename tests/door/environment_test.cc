// What the door runs under: the order of the questions, the host's own
// answers, and how an idle key wait gives the processor away.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "door/info/door_info.h"
#include "door/link/environment.h"
#include "door/link/key_input.h"
#include "support/door_harness.h"

namespace {

struct EnvironmentCase {
  const char* name;
  EnvironmentAnswers answers;
  std::uint8_t kind;
};

// Shown by name in the test's listing, not as bytes.
void PrintTo(const EnvironmentCase& c, std::ostream* os) { *os << c.name; }

EnvironmentAnswers Dos(int major, int minor) {
  EnvironmentAnswers a;
  a.dos_major = major;
  a.dos_minor = minor;
  return a;
}

EnvironmentAnswers WithDesqview(EnvironmentAnswers a, int major, int minor, int window) {
  a.desqview = true;
  a.desqview_major = major;
  a.desqview_minor = minor;
  a.desqview_window = window;
  return a;
}

EnvironmentAnswers WithWindows(EnvironmentAnswers a, int major, int minor) {
  a.windows_major = major;
  a.windows_minor = minor;
  return a;
}

class Environments : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(Environments, Kind) {
  const EnvironmentCase& c = GetParam();
  DoorHarness h;
  DetectEnvironmentFrom(h.door, c.answers);
  EXPECT_EQ(h.door.Machine.MultitaskerKind, c.kind);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Environments,
    ::testing::Values(
        EnvironmentCase{"dos_6_22", Dos(6, 22), kPlainDos},
        EnvironmentCase{"dos_5_minor_in_two_digits", Dos(5, 0), kPlainDos},
        EnvironmentCase{"os2_box_before_the_others",
                        WithWindows(WithDesqview(Dos(20, 30), 2, 26, 4), 3, 10), kOs2},
        EnvironmentCase{"desqview_before_windows", WithWindows(WithDesqview(Dos(6, 22), 2, 26, 4), 3, 10),
                        kDesqview},
        EnvironmentCase{"windows_enhanced", WithWindows(Dos(6, 22), 3, 10), kWindows},
        EnvironmentCase{"windows_standard_is_plain_dos", WithWindows(Dos(6, 22), 0x00, 10), kPlainDos},
        EnvironmentCase{"windows_answer_01", WithWindows(Dos(6, 22), 0x01, 0), kPlainDos},
        EnvironmentCase{"windows_answer_80", WithWindows(Dos(6, 22), 0x80, 0), kPlainDos},
        EnvironmentCase{"windows_answer_ff", WithWindows(Dos(6, 22), 0xFF, 0), kPlainDos}),
    [](const ::testing::TestParamInfo<EnvironmentCase>& param) { return std::string(param.param.name); });

TEST(Environment, DoorInitTakesTheHostForPlainDos) {
  DoorHarness h;  // runs DoorInit
  EXPECT_EQ(h.door.Machine.MultitaskerKind, kPlainDos);
}

// One pass of the key wait with nobody typing: the virtual milliseconds it
// slept. With the release on it sleeps until the seconds clock moves; with
// it off (the ANSI detection) only about a millisecond.
TEST(Environment, IdlePassSleepsUntilTheNextTickOnlyWithTheReleaseOn) {
  DoorHarness h;
  h.StartRemote();
  h.clock.Advance(300);
  auto pass = [&] {
    const auto before = h.clock.MonotonicMs();
    PollKey(h.door);
    return h.clock.MonotonicMs() - before;
  };
  h.door.Switches.IdleRelease = true;
  const auto released = pass();
  EXPECT_GT(released, 1);
  EXPECT_LE(released, 1000);
  h.door.Switches.IdleRelease = false;
  EXPECT_EQ(pass(), 1);
}

}  // namespace
