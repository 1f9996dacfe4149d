// What the door runs under: the order of the questions, the name texts, the
// host's own answers, and how an idle key wait gives the processor away.
#include <sys/utsname.h>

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
  std::string os_name;
  std::uint16_t window;
};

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

TEST_P(Environments, KindAndName) {
  const EnvironmentCase& c = GetParam();
  DoorHarness door;
  DoorInfo.DesqviewWindow = 99;
  DetectEnvironmentFrom(c.answers);
  EXPECT_EQ(DoorInfo.MultitaskerKind, c.kind);
  EXPECT_EQ(DoorInfo.OsName.str(), c.os_name);
  EXPECT_EQ(DoorInfo.DesqviewWindow, c.window);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Environments,
    ::testing::Values(
        EnvironmentCase{"dos_6_22", Dos(6, 22), kPlainDos, "DOS v6.22", 0},
        EnvironmentCase{"dos_5_minor_in_two_digits", Dos(5, 0), kPlainDos, "DOS v5.00", 0},
        EnvironmentCase{"os2_box_before_the_others",
                        WithWindows(WithDesqview(Dos(20, 30), 2, 26, 4), 3, 10), kOs2, "OS/2 v2.30", 0},
        EnvironmentCase{"desqview_before_windows", WithWindows(WithDesqview(Dos(6, 22), 2, 26, 4), 3, 10),
                        kDesqview, "DESQview v2.26", 4},
        EnvironmentCase{"windows_enhanced", WithWindows(Dos(6, 22), 3, 10), kWindows, "Windows v3.10", 0},
        EnvironmentCase{"windows_standard_is_plain_dos", WithWindows(Dos(6, 22), 0x00, 10), kPlainDos,
                        "DOS v6.22", 0},
        EnvironmentCase{"windows_answer_01", WithWindows(Dos(6, 22), 0x01, 0), kPlainDos, "DOS v6.22", 0},
        EnvironmentCase{"windows_answer_80", WithWindows(Dos(6, 22), 0x80, 0), kPlainDos, "DOS v6.22", 0},
        EnvironmentCase{"windows_answer_ff", WithWindows(Dos(6, 22), 0xFF, 0), kPlainDos, "DOS v6.22", 0}),
    [](const ::testing::TestParamInfo<EnvironmentCase>& info) { return std::string(info.param.name); });

TEST(Environment, DoorInitTakesTheHostForPlainDosWithItsRelease) {
  utsname host{};
  ASSERT_EQ(uname(&host), 0);
  char* rest = nullptr;
  const long major = std::strtol(host.release, &rest, 10);
  const long minor = *rest == '.' ? std::strtol(rest + 1, nullptr, 10) : 0;
  const std::string two = (minor < 10 ? "0" : "") + std::to_string(minor);
  DoorHarness door;  // runs DoorInit
  EXPECT_EQ(DoorInfo.MultitaskerKind, kPlainDos);
  EXPECT_EQ(DoorInfo.OsName.str(), "DOS v" + std::to_string(major) + "." + two);
  EXPECT_EQ(DoorInfo.DesqviewWindow, 0);
}

// One pass of the key wait with nobody typing: the virtual milliseconds it
// slept. With the release on it sleeps until the seconds clock moves; with
// it off (the ANSI detection) only about a millisecond.
TEST(Environment, IdlePassSleepsUntilTheNextTickOnlyWithTheReleaseOn) {
  DoorHarness door;
  door.StartRemote();
  door.clock.Advance(300);
  auto pass = [&] {
    const auto before = door.clock.MonotonicMs();
    PollKey();
    return door.clock.MonotonicMs() - before;
  };
  DoorInfo.IdleRelease = true;
  const auto released = pass();
  EXPECT_GT(released, 1);
  EXPECT_LE(released, 1000);
  DoorInfo.IdleRelease = false;
  EXPECT_EQ(pass(), 1);
}

}  // namespace
