/*
 * Drives the keyboard functions through a pipe, whose write end plays the typist and whose closing
 * plays the hang-up. The functions share one source and one queue across the process, so each test
 * attaches its own source and the teardown empties what is left. The flag given on attaching
 * chooses between raw bytes and terminal decoding, where a lone Esc waits on the clock.
 */
#include "platform/keyboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/key_decoder.h"
#include "support/fake_clock.h"

namespace {

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe(fds_), 0); }
  void TearDown() override {
    // Detached first, so that the loop below empties only the queue and no longer reads the pipe.
    KeyboardDetach();
    while (KeyboardKeyPressed()) KeyboardReadKey();
    if (fds_[0] >= 0) close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }

  void Type(const std::string& bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Closing the only write end gives the reader end of file; the -1 keeps TearDown from closing
  // the descriptor twice.
  void HangUp() {
    close(fds_[1]);
    fds_[1] = -1;
  }

  std::string ReadAll() {
    std::string keys;
    while (KeyboardKeyPressed()) keys += static_cast<char>(KeyboardReadKey());
    return keys;
  }

  FakeClock clock_;
  int fds_[2] = {-1, -1};
};

TEST_F(KeyboardTest, RawSourceTakesBytesAsTheyAreUntilEndOfFile) {
  KeyboardAttach(fds_[0], false);
  EXPECT_EQ(KeyboardFd(), fds_[0]);
  EXPECT_FALSE(KeyboardKeyPressed());
  // The explicit length keeps the final zero byte, which would otherwise end the string.
  Type(std::string("ab\x1b[A\x7f\0", 7));
  HangUp();
  EXPECT_EQ(ReadAll(), std::string("ab\x1b[A\x7f\0", 7));
  EXPECT_EQ(KeyboardFd(), -1);  // done: nothing more to wait on
  EXPECT_EQ(KeyboardReadKey(), 0);
}

TEST_F(KeyboardTest, TerminalSourceDecodesAndExpiresALoneEsc) {
  KeyboardAttach(fds_[0], true);
  Type("x\x1b[6~\x1b");
  // The sequence ESC [ 6 ~ arrives as two keys, 0 and 0x51. The last Esc is held back, since it
  // could begin another sequence.
  EXPECT_EQ(ReadAll(), std::string("x\0\x51", 3));
  EXPECT_EQ(KeyboardPendingTimeoutMs(), kEscapeTimeoutMs);
  clock_.Advance(kEscapeTimeoutMs - 10);
  EXPECT_EQ(KeyboardPendingTimeoutMs(), 10);
  EXPECT_FALSE(KeyboardKeyPressed());
  clock_.Advance(10);
  EXPECT_EQ(KeyboardPendingTimeoutMs(), 0);
  EXPECT_EQ(ReadAll(), "\x1b");
  EXPECT_EQ(KeyboardPendingTimeoutMs(), -1);
}

TEST_F(KeyboardTest, EscPendingAtHangUpIsStillAKey) {
  KeyboardAttach(fds_[0], true);
  Type("\x1b");
  HangUp();
  EXPECT_EQ(ReadAll(), "\x1b");
  EXPECT_EQ(KeyboardFd(), -1);
}

TEST_F(KeyboardTest, InjectedKeysQueueAfterThoseWaiting) {
  KeyboardAttach(fds_[0], false);
  Type("ab");
  EXPECT_TRUE(KeyboardKeyPressed());  // a script's key is typed one at a time
  KeyboardInject("cd");
  Type("e");
  // The check above took only "a" from the pipe, so "cd" queues behind it and ahead of "b", still
  // unread.
  EXPECT_EQ(ReadAll(), "acdbe");
  KeyboardDetach();
  EXPECT_EQ(KeyboardFd(), -1);
  KeyboardInject("z");  // with no source at all
  EXPECT_EQ(ReadAll(), "z");
}

TEST_F(KeyboardTest, DroppingTypeAheadKeepsTheRestOfAScript) {
  KeyboardAttach(fds_[0], false);
  Type("xyz");
  EXPECT_TRUE(KeyboardKeyPressed());
  // Only "x" has left the pipe by now, so only "x" is dropped.
  KeyboardDiscardWaiting();
  EXPECT_EQ(ReadAll(), "yz");
}

TEST_F(KeyboardTest, DroppingTypeAheadOnATerminalDropsAllThatWasTyped) {
  KeyboardAttach(fds_[0], true);
  Type("xyz");
  KeyboardDiscardWaiting();
  EXPECT_EQ(ReadAll(), "");
}

TEST_F(KeyboardTest, EndlessSourceIsReadAsNeededNotAllAtOnce) {
  const int zero = open("/dev/zero", O_RDONLY);
  ASSERT_GE(zero, 0);
  KeyboardAttach(zero, false);
  // A reader that emptied its source before giving out a key would never return here.
  for (int i = 0; i < 20000; ++i) {
    ASSERT_TRUE(KeyboardKeyPressed()) << i;
    ASSERT_EQ(KeyboardReadKey(), 0) << i;
  }
  EXPECT_TRUE(KeyboardKeyPressed());
  // Detached before the close, so the keyboard is not left with a closed descriptor.
  KeyboardDetach();
  close(zero);
}

}  // namespace
