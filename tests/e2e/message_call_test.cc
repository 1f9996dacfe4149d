// A message written and read back through the real door, as a caller on a
// socket does it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/door_process.h"

namespace {

void Step(DoorProcess& door, const std::string& text, const std::string& answer) {
  ASSERT_TRUE(AnswerWhen(door, text, answer)) << "waiting for " << text << " got " << door.received;
}

void LineStep(DoorProcess& door, const std::string& position, const std::string& line) {
  ASSERT_TRUE(TypeLineWhen(door, position, line));
}

TEST(MessageCall, WrittenMessageIsOnDiskAndReadBack) {
  const std::string dir = MakeDoorDirectory();
  DoorProcess door = StartDoorOnSocket(dir);
  Step(door, "\x1b[6n", "\x1b[12;40R");
  Step(door, "cOnTinUe", " ");
  Step(door, "Your Command", "w");
  Step(door, "Choose a Color, ", "12\r");
  Step(door, "Border Type [", "1");
  LineStep(door, "\x1b[7;1H", "Hello from a real caller\r");
  LineStep(door, "\x1b[8;1H", "\r");
  Step(door, "Save This Message? (", "y");
  Step(door, "Sign With Your BBS Alias? (", "y");
  Step(door, "Wish to Center Your Message? (", "n");
  Step(door, "Personalize Emotions? (", "y");
  Step(door, "Enter Emotion #1", "Quietly\r");
  Step(door, "Enter Emotion #2", "Murmurs\r");
  Step(door, "[Press Any Key]: ", "x");
  Step(door, "Your Command", "r");
  ASSERT_TRUE(ReadUntil(door, "[Press Any Key]: "));
  const std::string shown = door.received;
  Step(door, "[Press Any Key]: ", "x");
  Step(door, "Your Command", "q");
  Step(door, "Press *ANY* Key to Quit: ", "x");
  const int status = WaitForExit(door);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  EXPECT_EQ(ReadWhole(dir + "/OYEZ.DAT"), "John Smith Quietly Murmurs\r\n\r\nHello from a real caller\r\n");
  const std::string ansi = ReadWhole(dir + "/OYEZ.ANS");
  EXPECT_NE(ansi.find("\x1b[0;1mQuill \x1b[0mQuietly Murmurs"), std::string::npos);  // the BBS alias
  EXPECT_NE(ansi.find("\x1b[0;1;31mHello from a real caller"), std::string::npos);
  EXPECT_NE(shown.find(ansi), std::string::npos) << "the reader sends the ANSI form unchanged";
  const std::string log = ReadWhole(dir + "/OYEZ.LOG");
  EXPECT_NE(log.find(" - John Smith has written a new message [Shown Below]...\r\nHello from a real caller\r\n"),
            std::string::npos);
  EXPECT_NE(log.find(" - John Smith has Read the Current Message.."), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
