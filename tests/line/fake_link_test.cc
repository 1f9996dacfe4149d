// The in-memory line with the real wait and pause, on the virtual clock.
#include "support/fake_link.h"

#include <string>

#include <gtest/gtest.h>

#include "console/keyboard.h"
#include "host/host.h"
#include "host/wait.h"
#include "line/line.h"
#include "support/fake_clock.h"

namespace {

class FakeLinkWait : public ::testing::Test {
 protected:
  FakeClock clock;
  FakeLink line;
  Keyboard keyboard;
};

// Bytes no wait has seen end a wait at once; once seen, they no longer do:
// a door that waits for more of a sequence lets the time pass.
TEST_F(FakeLinkWait, NewBytesEndTheWaitAtOnceAndSeenOnesDoNot) {
  HostWaitForInput(line, keyboard, 1000);
  EXPECT_EQ(clock.slept_ms(), 1000) << "nothing came: the whole time on the clock";

  line.CallerTypes("\x1b[");
  HostWaitForInput(line, keyboard, 1000);
  EXPECT_EQ(clock.slept_ms(), 1000);
  std::uint8_t byte = 0;
  ASSERT_TRUE(line.Peek(1, byte));
  EXPECT_EQ(byte, '[');

  HostWaitForInput(line, keyboard, 250);  // the same two bytes, still held
  EXPECT_EQ(clock.slept_ms(), 1250);
  line.CallerTypes("A");
  HostWaitForInput(line, keyboard, 1000);
  EXPECT_EQ(clock.slept_ms(), 1250);
  std::string got;
  while (line.DataReady()) got += static_cast<char>(line.Receive());
  EXPECT_EQ(got, "\x1b[A");
  EXPECT_EQ(line.Receive(), 0);
}

// The door's bytes are queued and leave as one write before the wait or
// the pause sleeps, or when the door looks at the line.
TEST_F(FakeLinkWait, OutputLeavesInOneWriteBeforeEveryWaitAndPause) {
  line.Send("Main ", 5);
  line.Send("Menu", 4);
  EXPECT_EQ(line.Sent(), "");
  HostWaitForInput(line, keyboard, 0);
  EXPECT_EQ(line.TakeSent(), "Main Menu");
  EXPECT_EQ(line.Writes(), 1u);

  line.Send("!", 1);
  HostPause(line, 500);
  EXPECT_EQ(clock.slept_ms(), 500);
  EXPECT_EQ(line.TakeSent(), "!");
  line.Send("?", 1);
  EXPECT_TRUE(line.Carrier());
  EXPECT_EQ(line.TakeSent(), "?");
  EXPECT_EQ(line.Writes(), 3u);
}

// A caller who hangs up ends every wait at once (nothing is left to wait
// for); what was typed before stays, what the door sends after is lost.
TEST_F(FakeLinkWait, AHangUpEndsTheWaitAtOnceAndKeepsWhatWasTyped) {
  line.CallerTypes("bye");
  HostWaitForInput(line, keyboard, 0);
  line.CallerHangsUp();
  line.CallerTypes("lost");
  HostWaitForInput(line, keyboard, 60000);
  EXPECT_EQ(clock.slept_ms(), 0);
  EXPECT_FALSE(line.Carrier());
  EXPECT_EQ(line.Unread(), 3u);
  line.Send("late", 4);
  line.SendPending();
  EXPECT_EQ(line.Sent(), "");
  std::string id;
  EXPECT_FALSE(line.Open(id));
}

// The end of the run on the fake: the last words leave and the line is let
// go, as on a real one.
TEST_F(FakeLinkWait, TheOrderlyEndSendsWhatIsQueuedAndLetsTheLineGo) {
  std::string id;
  ASSERT_TRUE(line.Open(id));
  EXPECT_FALSE(id.empty());
  line.Send("Goodbye", 7);
  Line unused;
  Host(unused, keyboard).Finish(line, {CallEnd::kQuit, 0});
  EXPECT_EQ(line.Sent(), "Goodbye");
  EXPECT_FALSE(line.Attached());
  HostWaitForInput(line, keyboard, 300);  // a line let go is nothing to wait on
  EXPECT_EQ(clock.slept_ms(), 300);
}

TEST(FakeLink, TheDoorHangsUpAndChoosesTheCharacterSetOnce) {
  FakeLink line(true);
  line.Send("A", 1);
  EXPECT_TRUE(line.CharsetUndecided());
  line.DecideCharset(true);
  line.DecideCharset(false);
  EXPECT_FALSE(line.CharsetUndecided());
  EXPECT_TRUE(line.Utf8Chosen());
  EXPECT_EQ(line.Sent(), "A") << "what came before the choice leaves first";
  line.HangUp();
  EXPECT_TRUE(line.HungUpByDoor());
  EXPECT_FALSE(line.Carrier());
  EXPECT_FALSE(FakeLink().CharsetUndecided());
}

}  // namespace
