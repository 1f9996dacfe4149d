// A message written and read back through the real door, as a caller on a
// socket does it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/door_dialogue.h"
#include "e2e/door_process.h"

namespace {

void LineStep(DoorProcess& door, const std::string& position, const std::string& line) {
  ASSERT_TRUE(TypeLineWhen(door, position, line));
}

TEST(MessageCall, WrittenMessageIsOnDiskAndReadBack) {
  const std::string dir = MakeDoorDirectory();
  DoorProcess door = StartDoorOnSocket(dir);
  Step(door, "\x1b[6n", "\x1b[12;40R");
  Step(door, "cOnTinUe", " ");
  ASSERT_TRUE(ReadUntil(door, "Your Command") && ReadUntil(door, "]: "));
  ASSERT_EQ(WriteSignedWithTheAlias(door, "Hello from a real caller"), "") << door.received;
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

// The composer up to the save, with the given message line.
void WriteOneLine(DoorProcess& door, const std::string& line) {
  Step(door, "\x1b[6n", "\x1b[12;40R");
  Step(door, "cOnTinUe", " ");
  Step(door, "Your Command", "w");
  Step(door, "Choose a Color, ", "\x1b[A12\r");
  Step(door, "Border Type [", "\x1b[B1");
  LineStep(door, "\x1b[7;1H", line);
  LineStep(door, "\x1b[8;1H", "\r");
  Step(door, "Save This Message? (", "\x1bOP\x1b[24~y");
  Step(door, "Sign With Your BBS Alias? (", "\x1b[Dy");
  Step(door, "Wish to Center Your Message? (", "n");
  Step(door, "Personalize Emotions? (", "y");
  Step(door, "Enter Emotion #1", "Qui\x1b[Detly\r");
  Step(door, "Enter Emotion #2", "Murmurs\x1b[[A\r");
  Step(door, "[Press Any Key]: ", "x");
}

// Cursor and function keys (as xterm, a VT220 and the Linux console send
// them) and a Backspace that sends DEL, typed between the letters.
TEST(MessageCall, KeysOfARealTerminalLeaveOnlyTheTypedText) {
  const std::string dir = MakeDoorDirectory();
  DoorProcess door = StartDoorOnSocket(dir);
  WriteOneLine(door, "hellx\x7fo\x1b[D\x1b[A\x1bOP\x1b[1~ wor\x1b[1;5Cld\x1b[3~\r");
  Step(door, "Your Command", "q");
  Step(door, "Press *ANY* Key to Quit: ", "x");
  const int status = WaitForExit(door);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadWhole(dir + "/OYEZ.DAT"), "John Smith Quietly Murmurs\r\n\r\nhello world\r\n");
  const std::string plain = ReadWhole(dir + "/OYEZ.ASC");
  EXPECT_NE(plain.find("hello world"), std::string::npos);
  for (const char* file : {"OYEZ.DAT", "OYEZ.ANS", "OYEZ.ASC", "OYEZ.LOG"}) {
    const std::string text = ReadWhole(dir + "/" + file);
    EXPECT_EQ(text.find("[D"), std::string::npos) << file;
    EXPECT_EQ(text.find("OP"), std::string::npos) << file;
    EXPECT_EQ(text.find('\x7f'), std::string::npos) << file;
  }
  std::filesystem::remove_all(dir);
}

// Makes the door directory immutable (even root cannot create files in
// it) for as long as it lives; false when the file system or the process
// does not allow it.
struct ImmutableDirectory {
  explicit ImmutableDirectory(const std::string& path) : path_(path) {
    made = std::system(("chattr +i '" + path_ + "' 2>/dev/null").c_str()) == 0;
  }
  ~ImmutableDirectory() {
    if (made && std::system(("chattr -i '" + path_ + "'").c_str()) != 0) std::perror("chattr -i");
  }
  bool made = false;

 private:
  std::string path_;
};

// A door directory where no message can be saved: the caller hears so
// before the colour screen and goes back to the menu; the old message
// stays as it was and the call ends normally. Running as root, permission
// bits would not stop the door, so the directory is made immutable, or its
// lock file is a directory.
TEST(MessageCall, DirectoryWhereNoMessageCanBeSavedIsFoundBeforeTheCallerTypes) {
  const char* const kNotice = "The Message Base is Not Available! Please Inform Your SysOp!";
  const std::string kOld = "Old Writer Softly Sings\r\n\r\nthe old message\r\n";
  for (const bool immutable : {false, true}) {
    SCOPED_TRACE(immutable ? "immutable directory" : "lock file is a directory");
    const std::string dir = MakeDoorDirectory();
    std::ofstream(dir + "/OYEZ.DAT", std::ios::binary) << kOld;
    std::ofstream(dir + "/OYEZ.ASC", std::ios::binary) << "old plain";
    std::ofstream(dir + "/OYEZ.ANS", std::ios::binary) << "old ansi";
    std::ofstream(dir + "/OYEZ.LOG", std::ios::binary);
    if (!immutable) std::filesystem::create_directory(dir + "/OYEZ.LCK");
    {
      ImmutableDirectory frozen(immutable ? dir : "");
      if (immutable && !frozen.made) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "chattr +i is not available here";
      }
      DoorProcess door = StartDoorOnSocket(dir);
      Step(door, "\x1b[6n", "\x1b[12;40R");
      Step(door, "cOnTinUe", " ");
      Step(door, "Your Command", "w");
      ASSERT_TRUE(ReadUntil(door, "[ Press Any Key ]: ")) << door.received;
      EXPECT_NE(door.received.find(kNotice), std::string::npos) << door.received;
      EXPECT_EQ(door.received.find("What Color Do You Want"), std::string::npos) << "the colour screen came first";
      door.received.clear();
      Send(door, "x");
      Step(door, "Your Command", "q");
      Step(door, "Press *ANY* Key to Quit: ", "x");
      const int status = WaitForExit(door);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      const std::string errors = ReadStderr(door);
      const std::string named = immutable ? "oyez: OYEZ.LCK: Operation not permitted\n"
                                          : "oyez: OYEZ.LCK: Is a directory\n";
      EXPECT_EQ(errors, named);
    }
    EXPECT_EQ(ReadWhole(dir + "/OYEZ.DAT"), kOld);
    EXPECT_EQ(ReadWhole(dir + "/OYEZ.ASC"), "old plain");
    EXPECT_EQ(ReadWhole(dir + "/OYEZ.ANS"), "old ansi");
    const std::string reason = immutable ? "Operation not permitted" : "Is a directory";
    EXPECT_NE(ReadWhole(dir + "/OYEZ.LOG").find(" - The Message Base is Not Available: OYEZ.LCK: " + reason),
              std::string::npos);
    std::filesystem::remove_all(dir);
  }
}

}  // namespace
