/*
 * Feeds a Keyboard through a pipe whose write end plays the person typing, and checks which keys
 * come out. A test attaches the read end as a raw or a terminal source, writes bytes, and drains
 * the keys through KeyPressed and ReadKey. Time is a fake clock's, so the wait that tells a lone
 * ESC from the start of a sequence is stepped by hand.
 */
#include "console/keyboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/fake_clock.h"
#include "text/key_decoder.h"

namespace {

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe(fds_), 0); }
  // -1 marks an end that is already closed, so the close done by HangUp is not repeated here.
  void TearDown() override {
    if (fds_[0] >= 0) close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }

  void Type(const std::string& bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void HangUp() {
    close(fds_[1]);
    fds_[1] = -1;
  }

  std::string ReadAll() {
    std::string keys;
    while (keyboard_.KeyPressed()) keys += static_cast<char>(keyboard_.ReadKey());
    return keys;
  }

  FakeClock clock_;
  Keyboard keyboard_;
  int fds_[2] = {-1, -1};
};

TEST_F(KeyboardTest, RawSourceTakesBytesAsTheyAreUntilEndOfFile) {
  keyboard_.Attach(fds_[0], false);
  EXPECT_EQ(keyboard_.Fd(), fds_[0]);
  EXPECT_FALSE(keyboard_.KeyPressed());
  // The length is passed because the text ends in a NUL byte, which a plain C string would lose.
  Type(std::string("ab\x1b[A\x7f\0", 7));
  HangUp();
  EXPECT_EQ(ReadAll(), std::string("ab\x1b[A\x7f\0", 7));
  EXPECT_EQ(keyboard_.Fd(), -1);  // done: nothing more to wait on
  EXPECT_EQ(keyboard_.ReadKey(), 0);
}

TEST_F(KeyboardTest, TerminalSourceDecodesAndExpiresALoneEsc) {
  keyboard_.Attach(fds_[0], true);
  Type("x\x1b[6~\x1b");
  // Page Down becomes two keys, 0 and then 0x51, while the final ESC is held back because it could
  // begin another sequence.
  EXPECT_EQ(ReadAll(), std::string("x\0\x51", 3));
  EXPECT_EQ(keyboard_.PendingTimeoutMs(), kEscapeTimeoutMs);
  clock_.Advance(kEscapeTimeoutMs - 10);
  EXPECT_EQ(keyboard_.PendingTimeoutMs(), 10);
  EXPECT_FALSE(keyboard_.KeyPressed());
  clock_.Advance(10);
  EXPECT_EQ(keyboard_.PendingTimeoutMs(), 0);
  EXPECT_EQ(ReadAll(), "\x1b");
  EXPECT_EQ(keyboard_.PendingTimeoutMs(), -1);
}

TEST_F(KeyboardTest, EscPendingAtHangUpIsStillAKey) {
  keyboard_.Attach(fds_[0], true);
  Type("\x1b");
  HangUp();
  EXPECT_EQ(ReadAll(), "\x1b");
  EXPECT_EQ(keyboard_.Fd(), -1);
}

TEST_F(KeyboardTest, InjectedKeysQueueAfterThoseWaiting) {
  keyboard_.Attach(fds_[0], false);
  Type("ab");
  EXPECT_TRUE(keyboard_.KeyPressed());  // a script's key is typed one at a time
  keyboard_.Inject("cd");
  Type("e");
  // KeyPressed took only "a" off the pipe, so the injected "cd" stands behind it and ahead of "b",
  // which was still in the pipe.
  EXPECT_EQ(ReadAll(), "acdbe");
  keyboard_.Detach();
  EXPECT_EQ(keyboard_.Fd(), -1);
  keyboard_.Inject("z");  // with no source at all
  EXPECT_EQ(ReadAll(), "z");
}

TEST_F(KeyboardTest, DroppingTypeAheadKeepsTheRestOfAScript) {
  keyboard_.Attach(fds_[0], false);
  Type("xyz");
  EXPECT_TRUE(keyboard_.KeyPressed());
  keyboard_.DiscardWaiting();
  // Only "x" had left the pipe when the waiting keys were dropped.
  EXPECT_EQ(ReadAll(), "yz");
}

TEST_F(KeyboardTest, DroppingTypeAheadOnATerminalDropsAllThatWasTyped) {
  keyboard_.Attach(fds_[0], true);
  Type("xyz");
  keyboard_.DiscardWaiting();
  EXPECT_EQ(ReadAll(), "");
}

TEST_F(KeyboardTest, EndlessSourceIsReadAsNeededNotAllAtOnce) {
  const int zero = open("/dev/zero", O_RDONLY);
  ASSERT_GE(zero, 0);
  keyboard_.Attach(zero, false);
  for (int i = 0; i < 20000; ++i) {
    // /dev/zero has no end, so a KeyPressed that read up to end of file would not return.
    ASSERT_TRUE(keyboard_.KeyPressed()) << i;
    ASSERT_EQ(keyboard_.ReadKey(), 0) << i;
  }
  EXPECT_TRUE(keyboard_.KeyPressed());
  keyboard_.Detach();
  close(zero);
}

}  // namespace
