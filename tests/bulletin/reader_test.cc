// Reading the current message: which form the caller sees, the frame of
// the door's own, the notice when there is no message, and the lock that
// keeps a save from changing the files half-way through a reading.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bulletin/activity_log.h"
#include "bulletin/message_files.h"
#include "bulletin/reader.h"
#include "console/console.h"
#include "control/program_flow.h"
#include "door/info/door_info.h"
#include "os/clock.h"
#include "store/message_store.h"
#include "support/door_harness.h"
#include "support/log_lines.h"
#include "support/scripted_caller.h"
#include "support/temp_dir.h"
#include "util/credits.h"
#include "util/text_layout.h"

namespace {

const std::string kRecord = "John Smith Quietly Murmurs\r\n\r\nHello\r\n";
const std::string kAnsi = "\r\n\x1b[2J\x1b[0;1mthe ANSI form\r\n\x1b[0;1;31mHello\r\nPress [EnTEr] to Continue: \x01";
const std::string kPlain = "the plain form\r\nHello\r\nPress [EnTEr] to Continue: \x01";

std::string Plain(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\x1b') {
      out += text[i];
      continue;
    }
    i += 2;
    while (i < text.size() && !std::isalpha(static_cast<unsigned char>(text[i]))) ++i;
  }
  return out;
}

// Whether another process could take the message lock for a save now.
bool SaveCouldLock() {
  const int fd = open("OYEZ.LCK", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  const bool taken = fcntl(fd, F_OFD_SETLK, &lock) == 0;
  close(fd);
  return taken;
}

// Looks at the lock while each line of the message is shown.
int g_lines_shown = 0;
int g_lines_unlocked = 0;
std::string LockProbe(const std::string& line) {
  ++g_lines_shown;
  g_lines_unlocked += SaveCouldLock();
  return line;
}

class Reader : public ::testing::Test {
 protected:
  Reader() : old_dir_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.path()); }
  ~Reader() override {
    log.CloseLog();
    std::filesystem::current_path(old_dir_);
  }

  void Start(std::uint8_t mode) {
    caller.StartRemote(mode);
    log.OpenLog();
    caller.Received();
    h.door.console.Reset();
  }
  void Write(const std::string& name, const std::string& bytes) { dir_.Write(name, bytes); }
  // Reads the message and answers the key prompt; what the caller got. The
  // key that ended it is kept in key.
  std::string Read(const std::string& answer = "x") {
    caller.Answers({answer});
    key = ReadMessage(h.door, log);
    return caller.Received();
  }
  std::vector<std::string> LogLines() { return LogLinesAfterHeader(log); }

  DoorHarness h;
  ScriptedCaller caller{h};
  ActivityLog log;
  char key = '\0';

 private:
  TempDir dir_;
  std::filesystem::path old_dir_;
};

TEST_F(Reader, WithoutTheRecordFileTheCallerIsToldThereIsNoMessage) {
  Start(kModeAnsi);
  for (bool display_forms : {false, true}) {
    if (display_forms) Write("OYEZ.ANS", kAnsi), Write("OYEZ.ASC", kPlain);
    const std::string seen = Read();
    EXPECT_EQ(seen.find("\a\a\a"), seen.find("\x1b[2J\x1b[H") + 7);
    EXPECT_NE(Plain(seen).find("\a\a\aA Message Must Exist in Order to Read One...\r\n\r\n" + std::string(29, ' ') +
                               "[Press Any Key]: "),
              std::string::npos);
    EXPECT_EQ(seen.find("the ANSI form"), std::string::npos);
  }
  // The capitals light grey, the other letters white, the dots light cyan.
  const std::string row = h.Row(1);
  ASSERT_EQ(row.find("A Message Must"), 0u);
  EXPECT_EQ(h.console.Cell(1, 1).attr, 7);
  EXPECT_EQ(h.console.Cell(4, 1).attr, 15);
  EXPECT_EQ(h.console.Cell(3, 1).attr, 7);
  EXPECT_EQ(h.console.Cell(static_cast<int>(row.size()), 1).attr, 11);
  EXPECT_EQ(LogLines(), (std::vector<std::string>(2, "09:05a - John Smith has Read the Current Message..")));
}

TEST_F(Reader, EachCallerGetsTheFormForTheirTerminal) {
  struct Case {
    std::uint8_t mode;
    bool ansi_file;
    const std::string* shown;
  } cases[] = {{kModeAnsi, true, &kAnsi}, {kModeAnsi, false, &kPlain}, {kModePlain, true, &kPlain},
               {kModeAvatar, true, &kPlain}};
  Start(kModeAnsi);
  Write("OYEZ.DAT", kRecord);
  Write("OYEZ.ASC", kPlain);
  for (const Case& c : cases) {
    std::filesystem::remove("OYEZ.ANS");
    if (c.ansi_file) Write("OYEZ.ANS", kAnsi);
    h.door.Caller.GraphicsMode = c.mode;
    const std::string seen = Read();
    EXPECT_NE(seen.find(*c.shown), std::string::npos) << int(c.mode);
    EXPECT_EQ(seen.find("John Smith Quietly"), std::string::npos);
  }
}

TEST_F(Reader, RecordFileAloneIsShownInTheDoorsOwnFrame) {
  Write("OYEZ.DAT", kRecord);
  Start(kModeAnsi);
  Read();
  const std::string rule(80, '\xC4');
  EXPECT_EQ(h.Row(1), rule);
  EXPECT_EQ(h.Row(2), CenterText(kCreditLine, 80).str());
  EXPECT_EQ(h.console.Cell(1, 2).attr, 15 + 16 * 1);  // white on blue, the whole width
  EXPECT_EQ(h.console.Cell(80, 2).attr, 15 + 16 * 1);
  EXPECT_EQ(h.Row(3), rule);
  EXPECT_EQ(h.Row(4), "John Smith Quietly Murmurs");
  EXPECT_EQ(h.Row(6), "Hello");
  EXPECT_EQ(h.Row(8), "\xC4\xC4\xFA" "09:05a\xFA" + std::string(57, '\xC4') + "\xFA" "03-07-1994\xFA\xC4");
  EXPECT_EQ(h.Row(11).rfind(std::string(29, ' ') + "[Press Any Key]: ", 0), 0u);
}

TEST_F(Reader, TheKeyIsKeptAsTyped) {
  Write("OYEZ.DAT", kRecord);
  Start(kModeAnsi);
  Read("q");
  EXPECT_EQ(key, 'q');
  Read("Q");
  EXPECT_EQ(key, 'Q');
}

TEST_F(Reader, ASaveMustWaitWhileTheMessageIsShown) {
  Start(kModeAnsi);
  h.door.Switches.LineFilter = LockProbe;
  Write("OYEZ.DAT", kRecord);
  for (bool ansi_file : {true, false}) {
    if (ansi_file) Write("OYEZ.ANS", kAnsi);
    else std::filesystem::remove("OYEZ.ANS");
    g_lines_shown = g_lines_unlocked = 0;
    Read();
    EXPECT_GT(g_lines_shown, 2) << ansi_file;
    EXPECT_EQ(g_lines_unlocked, 0) << ansi_file;
    EXPECT_TRUE(SaveCouldLock());  // and free again once it is shown
  }
}

// A node that stopped while it was saving holds the lock: after thirty
// seconds of the door's own wait the caller is told, the key prompt follows
// and the log says why nothing was read.
TEST_F(Reader, ALockHeldElsewhereIsGivenUpAfterThirtySeconds) {
  Write("OYEZ.DAT", kRecord);
  Write("OYEZ.ANS", kAnsi);
  Start(kModeAnsi);
  MessageStoreHold saver(CurrentMessageSet());
  ASSERT_EQ(saver.TryWrite(), LockTry::kHeld);
  const std::int64_t before = ClockMonotonicMs();
  const std::string seen = Plain(Read("q"));
  const std::int64_t waited = ClockMonotonicMs() - before;
  EXPECT_GE(waited, 30000);
  EXPECT_LT(waited, 32000);
  EXPECT_NE(seen.find(CenterText("The Message is Busy! /*/ Another Node is Using It..", 80).str() + "\r\n" +
                      CenterText("Please Try Again Later!", 80).str() + "\r\n\r\n\r\n" + std::string(29, ' ') +
                      "[Press Any Key]: "),
            std::string::npos)
      << seen;
  EXPECT_EQ(seen.find("the ANSI form"), std::string::npos);
  EXPECT_EQ(key, 'q');
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{"09:05a - John Smith Could NOT Read the Message: OYEZ.LCK Was Busy!"}));
  saver.Release();
  EXPECT_NE(Read().find("the ANSI form"), std::string::npos);  // free again: read at once
}

// While the door waits for the lock the caller's carrier and time left are
// watched as in every other wait: either ends the call there.
TEST_F(Reader, AHangUpOrTheEndOfTheTimeEndsTheWaitForTheLock) {
  for (const bool hang_up : {true, false}) {
    Write("OYEZ.DAT", kRecord);
    caller.StartRemote(kModeAnsi, hang_up ? 3600 : 5);
    log.OpenLog();
    MessageStoreHold saver(CurrentMessageSet());
    ASSERT_EQ(saver.TryWrite(), LockTry::kHeld);
    const std::int64_t before = ClockMonotonicMs();
    if (hang_up) caller.Answers({});  // gone at the door's first wait
    else caller.Answers({"x", "x", "x", "x", "x", "x", "x", "x", "x", "x"});
    EXPECT_DOOR_EXITS_ON(h.door, ReadMessage(h.door, log), 0);
    EXPECT_LT(ClockMonotonicMs() - before, 10000) << hang_up;
    if (!hang_up) {
      EXPECT_NE(caller.Received().find("Daily time limit has been exceeded!"), std::string::npos);
    }
    EXPECT_TRUE(LogLines().empty()) << hang_up;
    log.CloseLog();
  }
}

}  // namespace
