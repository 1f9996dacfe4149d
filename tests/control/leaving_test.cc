// Leaving the door: the two farewell screens byte for byte, their log lines,
// the hang-up of a logoff, and the spinner that both wait with.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bulletin/activity_log.h"
#include "console/console.h"
#include "control/door_call.h"
#include "control/leaving.h"
#include "control/program_flow.h"
#include "door/display/colour_codes.h"
#include "door/info/door_info.h"
#include "door/link/key_input.h"
#include "door/link/spinner_wait.h"
#include "os/clock.h"
#include "util/credits.h"

namespace {

const std::string kRule78(78, '\xC4');

// The colour code an ANSI caller gets for a new foreground on black; nothing
// for a plain caller.
std::string Colour(std::uint8_t mode, int fore) {
  static const char* const kFore[16] = {"0;30;", "0;34;", "0;32;", "0;36;", "0;31;", "0;35;",
                                        "0;33;", "0;",    "1;30;", "1;34;", "1;32;", "1;36;",
                                        "1;31;", "1;35;", "1;33;", "1;37;"};
  return mode == kModeAnsi ? std::string("\x1b[") + kFore[fore] + "40m" : "";
}

std::string LineEnds(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "\r\n";
  return s;
}

// One turn of the spinner and the white bar it rests on.
std::string SpinnerCycle(std::uint8_t mode) {
  const struct {
    int colour;
    const char* glyph;
  } frames[] = {{15, "\xB3"}, {11, "/"}, {3, "-"},  {9, "\\"},  {1, "\xB3"},
                {15, "/"},    {11, "-"}, {3, "\\"}, {15, "\xB3"}};
  std::string s;
  for (const auto& f : frames) s += Colour(mode, f.colour) + f.glyph + "\b";
  return s;
}

class Leaving : public DoorCall {
 protected:
  ~Leaving() override { log.CloseLog(); }

  // A call at the given mode, with a known colour set and the log open.
  void StartAt(std::uint8_t mode, const std::string& bbs = "Crier's Corner") {
    Start(mode, bbs);
    log.CloseLog();  // an earlier call may have left it open
    log.OpenLog();
    writer = door().door.Caller.UserName.str();
    SetColor(door().door, 7);
    Mark();
  }

  static std::string Log() { return FileText("OYEZ.LOG"); }

  // The logoff question as the menu asks it; the answer it gives back when
  // the caller stays is kept in key.
  bool LogOffReturns() {
    return Returns([this] { key = LogOff(door().door, log, writer); });
  }

 public:
  // The farewells and the spinner on this call's door, as the menu calls
  // them.
  void Quit() { QuitToBbs(door().door, log); }
  void LogOffAsCaller() { LogOff(door().door, log, door().door.Caller.UserName.str()); }
  void Spin() { SpinnerWait(door().door); }

 protected:

  std::string writer;  // the name the caller goes by in the log
  char key = '\0';

  static bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  }
};

// --- The two farewells ----------------------------------------------------------

TEST_F(Leaving, QuitScreenAndLog) {
  for (std::uint8_t mode : {kModeAnsi, kModePlain}) {
    for (const char* bbs : {"Crier's Corner", ""}) {
      StartAt(mode, bbs);
      caller().When("Quit: ", "x");
      EXPECT_FALSE(Returns([this] { Quit(); }));
      EXPECT_EQ(exit_code, 0);
      const std::string expected =
          (mode == kModeAnsi ? "\x1b[2J\x1b[H" : "\x0c") + LineEnds(8) + Colour(mode, 9) + Centred(kCreditLine) +
          LineEnds(2) + Colour(mode, 11) + Centred("Thanks for using OYEZ! v1.02") + LineEnds(2) +
          Colour(mode, 15) + Centred("Made in the USA! ") + LineEnds(2) + Colour(mode, 11) +
          Centred("Press *ANY* Key to Quit: ") + SpinnerCycle(mode) + LineEnds(2) + Colour(mode, 5) +
          Centred("Now Returning to " + std::string(bbs) + "...");
      EXPECT_EQ(SinceMark(), expected) << "mode " << int(mode) << ", BBS [" << bbs << "]";
      EXPECT_FALSE(caller().LineDropped()) << "a quit keeps the caller online";
      const std::string written = Log();
      EXPECT_TRUE(EndsWith(written, "09:05a - John Smith has Quit OYEZ & Returned to the BBS\r\n" + kRule78 + "\r\n"))
          << written;
      log.LogLine("after the end");
      EXPECT_EQ(Log(), written) << "the log was closed";
    }
  }
}

TEST_F(Leaving, LogoffScreenLogAndHangUp) {
  for (std::uint8_t mode : {kModeAnsi, kModePlain}) {
    for (const char* bbs : {"Crier's Corner", ""}) {
      StartAt(mode, bbs);
      writer = "An \"Anonymous\" Person";  // a message was signed so in this call
      caller().When("]: ", "y").When("LogOff: ", "x");
      EXPECT_FALSE(LogOffReturns());
      EXPECT_EQ(exit_code, 0);
      const std::string question =
          (mode == kModeAnsi ? "\x1b[2J\x1b[H" : "\x0c") + LineEnds(10) + Colour(mode, 15) + std::string(17, ' ') +
          "Are you sure you want to LogOff? [" + Colour(mode, 3) + "y" + Colour(mode, 15) + "/" +
          Colour(mode, 11) + "N" + Colour(mode, 15) + "]: ";
      const std::string farewell =
          (mode == kModeAnsi ? "\x1b[2J\x1b[H" : "\x0c") + LineEnds(6) + Colour(mode, 11) + Centred(kCreditLine) +
          LineEnds(2) + Colour(mode, 3) + Centred("Thanks for using OYEZ! v1.02") + LineEnds(2) +
          Colour(mode, 15) + Centred("Made in the USA! ") + LineEnds(2) + Colour(mode, 9) +
          Centred("Press Any Key to LogOff: ") + SpinnerCycle(mode) + LineEnds(4) + Colour(mode, 5) +
          Centred("Goodbye and Thanks for Calling " + std::string(bbs) + "!");
      EXPECT_EQ(SinceMark(), question + farewell) << "mode " << int(mode) << ", BBS [" << bbs << "]";
      EXPECT_TRUE(caller().LineDropped()) << "a logoff hangs up";
      const std::string written = Log();
      EXPECT_TRUE(EndsWith(written, "09:05a - An \"Anonymous\" Person has properly logged off via OYEZ..\r\n" +
                                        kRule78 + "\r\n"))
          << written;
      log.LogLine("after the end");
      EXPECT_EQ(Log(), written) << "the log was closed";
    }
  }
}

TEST_F(Leaving, LocalLogoffRunsWithoutALine) {
  StartLocal(kModeAnsi);
  door().LocalTypes("Yx");  // the answer, then the farewell's key
  EXPECT_FALSE(LogOffReturns());
  EXPECT_EQ(exit_code, 0);
  EXPECT_NE(door().console.ScreenUtf8().find("Goodbye and Thanks for Calling Crier's Corner!"), std::string::npos);
}

TEST_F(Leaving, AnswersToTheLogoffQuestion) {
  struct Case {
    std::string answer;
    bool logs_off;
    char command_key;
  } cases[] = {
      {"y", true, 'Y'},   {"Y", true, 'Y'},   {"n", false, 'N'}, {"N", false, 'N'},
      {"\r", false, '\r'}, {"q", false, 'Q'}, {"Q", false, 'Q'}, {"z", false, 'Z'},
      {"\xE4", false, '\xE4'},  // only a to z are raised
  };
  for (const Case& c : cases) {
    StartAt(kModeAnsi);
    const std::string log_before = Log();
    caller().When("]: ", c.answer).When("LogOff: ", "x");
    EXPECT_EQ(LogOffReturns(), !c.logs_off) << "answer " << c.answer;
    EXPECT_EQ(caller().LineDropped(), c.logs_off) << "answer " << c.answer;
    if (!c.logs_off) {
      EXPECT_EQ(key, c.command_key) << "the answer given back, answer " << c.answer;
      EXPECT_TRUE(EndsWith(SinceMark(), "]: ")) << "nothing after the question, answer " << c.answer;
      EXPECT_EQ(Log(), log_before) << "answer " << c.answer;
    }
  }
}

// --- The spinner ----------------------------------------------------------------------

TEST_F(Leaving, SpinnerFramesAndRestingBar) {
  StartAt(kModeAnsi);
  caller().When("\xB3\b", "k");
  const std::int64_t start = ClockMonotonicMs();
  Spin();
  EXPECT_EQ(SinceMark(), SpinnerCycle(kModeAnsi));
  EXPECT_EQ(ClockMonotonicMs() - start, 960);
  const ConsoleCellValue bar = door().console.Cell(door().door.console.CursorCol(), door().door.console.CursorRow());
  EXPECT_EQ(bar.ch, 0xB3);
  EXPECT_EQ(bar.attr, 15);
  EXPECT_TRUE(door().door.console.CursorVisible());
  EXPECT_EQ(GetKey(door().door), 'k') << "the key stays waiting for the caller of the spinner";
}

// A key is noticed only when a cycle ends, however early in it the key came.
TEST_F(Leaving, KeyIsAnsweredAtTheEndOfTheCycle) {
  struct Case {
    std::vector<std::string> waits;  // texts seen, in order, before the key
    bool local;
    int cycles;
  } cases[] = {
      {{"\xB3"}, false, 1},            // during the first frame
      {{"\\", "\\"}, false, 1},        // during the eighth
      {{"\xB3"}, true, 1},             // on the sysop's keyboard
      {{"\\", "\\", "/"}, false, 2},   // early in the second cycle
  };
  for (const Case& c : cases) {
    StartAt(kModePlain);
    for (std::size_t i = 0; i + 1 < c.waits.size(); ++i) caller().When(c.waits[i], "");
    if (c.local) caller().WhenLocal(c.waits.back(), "k");
    else caller().When(c.waits.back(), "k");
    const std::int64_t start = ClockMonotonicMs();
    Spin();
    EXPECT_EQ(ClockMonotonicMs() - start, 960 * c.cycles) << c.waits.size() << " waits";
    EXPECT_EQ(caller().StepsLeft(), 0u);
    EXPECT_EQ(GetKey(door().door), 'k');
  }
}

// A caller who hangs up while the spinner turns never holds the door: the
// call ends within about a second, with no farewell line in the log.
TEST_F(Leaving, HangUpDuringTheSpinnerEndsTheCall) {
  struct Case {
    const char* name;
    void (Leaving::*wait)();
    std::vector<std::string> waits;  // texts seen in order; the hang-up comes at the last
  } cases[] = {
      {"first frame", &Leaving::Spin, {"\xB3"}},
      {"fifth frame", &Leaving::Spin, {"\xB3", "\xB3"}},
      {"last frame", &Leaving::Spin, {"\\", "\\"}},
      {"second cycle", &Leaving::Spin, {"\\\b\xB3\b", "/"}},  // after the resting bar
      {"quit screen", &Leaving::Quit, {"Quit: "}},
      {"logoff screen", &Leaving::LogOffAsCaller, {"]: ", "LogOff: "}},
  };
  for (const Case& c : cases) {
    StartAt(kModePlain);
    const std::string log_before = Log();
    for (std::size_t i = 0; i + 1 < c.waits.size(); ++i) caller().When(c.waits[i], c.wait == &Leaving::LogOffAsCaller ? "y" : "");
    caller().HangUpWhen(c.waits.back());
    EXPECT_FALSE(Returns([&] { (this->*c.wait)(); })) << c.name;
    ASSERT_EQ(caller().StepsLeft(), 0u) << c.name;
    EXPECT_LE(ClockMonotonicMs() - caller().ActedAt(c.waits.size() - 1), 1000) << c.name;
    EXPECT_EQ(Log(), log_before) << c.name;
  }
}

// Nor does a caller whose time runs out while it turns.
TEST_F(Leaving, TimeRunningOutDuringTheSpinnerEndsTheCall) {
  Start(kModePlain);
  door().door.Clocks.SecondsLeft = 1;
  Mark();
  const std::int64_t start = ClockMonotonicMs();
  EXPECT_FALSE(Returns([this] { Spin(); }));
  EXPECT_LE(ClockMonotonicMs() - start, 2500);
  EXPECT_NE(SinceMark().find("Daily time limit has been exceeded!"), std::string::npos);
}

}  // namespace
