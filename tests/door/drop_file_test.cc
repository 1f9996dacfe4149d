/*
 * Checks how a twelve-line DORINFO1.DEF text becomes fields of DoorInfo, and the number and
 * name-case helpers that such text relies on. The fixture tests write bytes into a temporary
 * directory, call ReadDropFile on the harness's door and compare the fields it filled. Many of
 * them change one line of a shared valid example, so a wrong field points at that line. One test
 * carries the time on into the link start and the clock watch. The last three tests call the text
 * helpers directly and need no file.
 */
#include "door/link/drop_file.h"
#include "util/text_numbers.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "door/info/door_info.h"
#include "door/link/door_init.h"
#include "door/link/key_input.h"
#include "door/link/serial_link.h"
#include "support/door_harness.h"
#include "support/temp_dir.h"

namespace {

const std::vector<std::string> kExample = {
    "THE NIGHT OWL", "ANNE", "MARIE-SMITH", "COM2", "14400 BAUD,N,8,1", "0",
    "JOHN", "O'BRIEN", "SPRINGFIELD, IL", "1", "100", "45",
};

std::string Join(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + end;
  return bytes;
}

class DropFileTest : public ::testing::Test {
 protected:
  // Writes the bytes as DORINFO1.DEF and reads them.
  std::uint8_t Read(const std::string& bytes) {
    dir.Write("DORINFO1.DEF", bytes);
    return ReadDropFile(h.door, dir.path());
  }
  // The example file with one line replaced.
  void ReadWithLine(int number, const std::string& text) {
    std::vector<std::string> lines = kExample;
    // The number counts from 1, as the cases do, and must lie in 1 to 12 because nothing checks
    // it. The change is made to a copy, so the shared example stays whole for the next case.
    lines[number - 1] = text;
    Read(Join(lines));
  }

  DoorHarness h;
  TempDir dir;
};

void ExpectExampleRead(const DoorInfo& door) {
  EXPECT_EQ(door.Caller.BbsName, "The Night Owl");
  EXPECT_EQ(door.Caller.SysopName, "Anne Marie-Smith");
  EXPECT_EQ(door.Call.ComPort, 2);
  EXPECT_EQ(door.Call.BaudRate, 14400);
  EXPECT_EQ(door.Caller.UserName, "John O'Brien");
  EXPECT_EQ(door.Caller.SecondName, "John O'Brien");
  EXPECT_EQ(door.Caller.Location, "Springfield, Il");
  EXPECT_EQ(door.Caller.GraphicsMode, 1);
  EXPECT_EQ(door.Caller.SecurityLevel, 100);
  // The file gives minutes and the field holds seconds: 45 * 60 = 2700.
  EXPECT_EQ(door.Clocks.SecondsLeft, 2700);
}

TEST_F(DropFileTest, WorkedExampleInEveryLineEndStyle) {
  for (const char* end : {"\r\n", "\n", "\r"}) {
    // All three styles expect the same values, so without a new start a failed read could pass on
    // what the previous style left behind.
    DoorInit(h.door);
    // The two lines after the twelfth must not disturb any field.
    EXPECT_EQ(Read(Join(kExample, end) + "EXTRA LINE" + end + "MORE" + end), kResultDone);
    SCOPED_TRACE(testing::Message() << "line end " << static_cast<int>(end[0]));
    ExpectExampleRead(h.door);
  }
}

TEST_F(DropFileTest, LastLineWithoutLineEndAndCtrlZAtTheEnd) {
  std::string bytes = Join(kExample);
  // Drops the final CR LF, so the text ends directly after the 45.
  bytes.resize(bytes.size() - 2);
  Read(bytes);
  ExpectExampleRead(h.door);

  // The size still excludes the last line end, which puts Ctrl-Z right behind the 45. Were it
  // merely dropped like other control bytes, the line would read 45999 minutes instead of 45.
  Read(Join(kExample).substr(0, bytes.size()) + "\x1a" + "999\r\n");
  ExpectExampleRead(h.door);
}

TEST_F(DropFileTest, NoFileGivesResult9AndChangesNothing) {
  h.door.Caller.UserName = "Kept";
  EXPECT_EQ(ReadDropFile(h.door, dir.path()), kResultFileNotFound);
  EXPECT_EQ(h.door.Caller.UserName, "Kept");
  EXPECT_EQ(h.door.Caller.SysopName, "SysOp");
  EXPECT_EQ(h.door.Call.BaudRate, 0);
  EXPECT_EQ(h.door.Clocks.SecondsLeft, 0);

  // A directory of the right name must count as no file, and again leave the fields alone.
  std::filesystem::create_directory(dir.path() + "DORINFO1.DEF");
  EXPECT_EQ(ReadDropFile(h.door, dir.path()), kResultFileNotFound);
  EXPECT_EQ(h.door.Caller.UserName, "Kept");
}

TEST_F(DropFileTest, NameIsFoundWhateverItsCase) {
  dir.Write("dorinfo1.def", Join(kExample));
  EXPECT_EQ(ReadDropFile(h.door, dir.path()), kResultDone);
  ExpectExampleRead(h.door);
}

TEST_F(DropFileTest, NodeDropFileNamesTheNode) {
  dir.Write("DORINFO1.DEF", Join(kExample));
  std::vector<std::string> node = kExample;
  node[0] = "NODE TWELVE";
  dir.Write("DORINFO12.DEF", Join(node));
  h.door.Switches.NodeDropFile = true;
  h.door.Caller.NodeNumber = 12;
  EXPECT_EQ(ReadDropFile(h.door, dir.path()), kResultDone);
  EXPECT_EQ(h.door.Caller.BbsName, "Node Twelve");

  // DORINFO1.DEF is still there, but with the node switch on, node 3 must not fall back to it.
  h.door.Caller.NodeNumber = 3;
  EXPECT_EQ(ReadDropFile(h.door, dir.path()), kResultFileNotFound);
}

// Each case replaces one line and reads back one field. The port is the single digit after COM, so
// COM10 gives 1. The speed is the text before the first blank: a leading blank leaves nothing to
// read, and 2400BAUD is no number, so both give 0. For minutes, 35791394 * 60 = 2147483640 still
// fits in 32 bits, while one minute more would be 2147483700 and is held at INT32_MAX.
TEST_F(DropFileTest, NumberLines) {
  struct Case { int line; std::string text; std::int32_t& (*field)(DoorInfo&); std::int32_t expected; } cases[] = {
      {4, "COM1", [](DoorInfo& d) -> std::int32_t& { return d.Call.ComPort; }, 1},
      {4, "COM0", [](DoorInfo& d) -> std::int32_t& { return d.Call.ComPort; }, 0},
      {4, "COM10", [](DoorInfo& d) -> std::int32_t& { return d.Call.ComPort; }, 1},
      {4, "COM", [](DoorInfo& d) -> std::int32_t& { return d.Call.ComPort; }, 0},
      {4, "", [](DoorInfo& d) -> std::int32_t& { return d.Call.ComPort; }, 0},
      {5, "0", [](DoorInfo& d) -> std::int32_t& { return d.Call.BaudRate; }, 0},
      {5, "0 BAUD,N,8,1", [](DoorInfo& d) -> std::int32_t& { return d.Call.BaudRate; }, 0},
      {5, " 2400 BAUD", [](DoorInfo& d) -> std::int32_t& { return d.Call.BaudRate; }, 0},
      {5, "38400", [](DoorInfo& d) -> std::int32_t& { return d.Call.BaudRate; }, 38400},
      {5, "2400BAUD", [](DoorInfo& d) -> std::int32_t& { return d.Call.BaudRate; }, 0},
      {11, "x", [](DoorInfo& d) -> std::int32_t& { return d.Caller.SecurityLevel; }, 0},
      {11, "  250", [](DoorInfo& d) -> std::int32_t& { return d.Caller.SecurityLevel; }, 250},
      {12, "", [](DoorInfo& d) -> std::int32_t& { return d.Clocks.SecondsLeft; }, 0},
      {12, "lots", [](DoorInfo& d) -> std::int32_t& { return d.Clocks.SecondsLeft; }, 0},
      {12, "-5", [](DoorInfo& d) -> std::int32_t& { return d.Clocks.SecondsLeft; }, 0},  // a negative time is no time left
      {12, "0", [](DoorInfo& d) -> std::int32_t& { return d.Clocks.SecondsLeft; }, 0},
      {12, "35791394", [](DoorInfo& d) -> std::int32_t& { return d.Clocks.SecondsLeft; }, 2147483640},
      {12, "35791395", [](DoorInfo& d) -> std::int32_t& { return d.Clocks.SecondsLeft; }, INT32_MAX},  // no wrap to a negative time
      {12, "-2147483648", [](DoorInfo& d) -> std::int32_t& { return d.Clocks.SecondsLeft; }, 0},
      {12, "2147483647", [](DoorInfo& d) -> std::int32_t& { return d.Clocks.SecondsLeft; }, INT32_MAX},
  };
  for (const Case& c : cases) {
    ReadWithLine(c.line, c.text);
    EXPECT_EQ(c.field(h.door), c.expected) << "line " << c.line << ": " << c.text;
  }
}

// Minutes left from the BBS as the call then runs: no value overflows, a
// negative one is no time at all, a huge one is cut by the link start.
TEST_F(DropFileTest, MinutesLeftAreClampedWhenRead) {
  // -35791395 * 60 is below INT32_MIN and would wrap to a large positive time if it were not
  // clamped. The cut at the start is not a plain minimum: 1000 minutes keep their 60000 seconds,
  // but 1001 minutes, 60060 seconds, become 59999.
  const struct {
    const char* minutes;
    std::int32_t seconds_at_start;
  } cases[] = {{"-2147483648", 0}, {"-35791395", 0}, {"-5", 0}, {"0", 0}, {"1000", 60000}, {"1001", 59999}, {"2147483647", 59999}};
  for (const auto& c : cases) {
    ReadWithLine(12, c.minutes);
    h.door.Call.BaudRate = 0;  // a local call
    StartLinkFromInfo(h.door, 0);
    EXPECT_EQ(h.door.Clocks.SecondsLeft, c.seconds_at_start) << c.minutes;
    // The clock counts milliseconds, so this is the 3 seconds taken off below.
    h.clock.Advance(3000);
    // With no time left the watch ends the door instead of returning, so that call has to run
    // inside the exit check.
    if (c.seconds_at_start == 0) {
      EXPECT_DOOR_EXITS_ON(h.door, WatchWithoutKey(h.door), 0);
    } else {
      WatchWithoutKey(h.door);
      EXPECT_EQ(h.door.Clocks.SecondsLeft, c.seconds_at_start - 3) << c.minutes;
    }
  }
}

// 257 is 0x101, whose low byte is 1, and -1 has all bits set, which gives 255. Text that is no
// number counts as 0.
TEST_F(DropFileTest, GraphicsModeKeepsTheLow8Bits) {
  struct Case { std::string text; int expected; } cases[] = {
      {"0", 0}, {"2", 2}, {"256", 0}, {"257", 1}, {"-1", 255}, {"ANSI", 0},
  };
  for (const Case& c : cases) {
    ReadWithLine(10, c.text);
    EXPECT_EQ(h.door.Caller.GraphicsMode, c.expected) << c.text;
  }
}

// First and last name are joined by one blank and the result is cut to 35 characters. Thirty B's
// and the blank take 31, which leaves room for "Smit". An empty last name adds no blank, but an
// empty first name leaves the blank in front.
TEST_F(DropFileTest, NamesAreJoinedAndCutToTheirFields) {
  const std::string first35(35, 'A'), first30(30, 'B');
  struct Case { std::string first, last, expected; } cases[] = {
      {"JOHN", "", "John"},
      {first35, "SMITH", "A" + std::string(34, 'a')},
      {first30, "SMITHSON", "B" + std::string(29, 'b') + " Smit"},
      {"", "SMITH", " Smith"},
      {"mary ann", "van der berg", "Mary Ann Van Der Berg"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = kExample;
    // Sysop and caller get the same parts, since both names must follow the same rules.
    lines[1] = lines[6] = c.first;
    lines[2] = lines[7] = c.last;
    Read(Join(lines));
    EXPECT_EQ(h.door.Caller.SysopName, c.expected) << c.first << "|" << c.last;
    EXPECT_EQ(h.door.Caller.UserName, c.expected) << c.first << "|" << c.last;
    EXPECT_EQ(h.door.Caller.SecondName, c.expected);
  }
}

// The unread rest of an overlong line must be skipped up to its line end; otherwise it would be
// taken for the next line and shift every later field. Location is cut at 30 characters, here just
// after a blank, which stays.
TEST_F(DropFileTest, LongLinesAreCutAndTheNextFieldStartsOnTheNextLine) {
  std::vector<std::string> lines = kExample;
  lines[0] = std::string(10000, 'Q');
  lines[1] = std::string(10000, 'R');
  lines[5] = std::string(10000, '7');
  lines[8] = "SPRINGFIELD, ILLINOIS, UNITED STATES";
  lines[11] = "45" + std::string(10000, ' ');
  Read(Join(lines));
  EXPECT_EQ(h.door.Caller.BbsName, "Q" + std::string(34, 'q'));
  EXPECT_EQ(h.door.Caller.SysopName, "R" + std::string(34, 'r'));
  EXPECT_EQ(h.door.Call.ComPort, 2);
  EXPECT_EQ(h.door.Caller.UserName, "John O'Brien");
  EXPECT_EQ(h.door.Caller.Location, "Springfield, Illinois, United ");
  EXPECT_EQ(h.door.Caller.Location.size(), 30u);
  EXPECT_EQ(h.door.Caller.SecurityLevel, 100);
  EXPECT_EQ(h.door.Clocks.SecondsLeft, 0);  // trailing blanks make it no number
}

// Control bytes from the BBS (escape sequences, bells, NUL, form feeds,
// DEL) are dropped as each line is read, before the field's bound cuts it;
// CP437 characters from 128 up stay.
TEST_F(DropFileTest, ControlBytesAreDroppedWhereTheyEnter) {
  struct Case {
    int line;
    std::string text;
    // The member pointer admits only 35-character text fields; Location and the numbers are
    // checked after the loop.
    BoundedText<35> CallerData::*field;
    std::string stored;
  } cases[] = {
      {1, std::string("OWL\0\xff", 5) + "NEST", &CallerData::BbsName, "Owl\xffnest"},
      {1, "\x1b[2J\x1b[31mEVIL BBS", &CallerData::BbsName, "[2j[31mevil Bbs"},
      {7, std::string("JO\0HN", 5), &CallerData::UserName, "John O'Brien"},
      {7, "\x1b]0;owned\aJOHN", &CallerData::UserName, "]0;Ownedjohn O'Brien"},
      {7, "J\x0cO\x7fH\tN\x1a", &CallerData::UserName, "John"},  // Ctrl-Z ends the text
      {2, "\x07\x07" + std::string(35, 'A'), &CallerData::SysopName, "A" + std::string(34, 'a')},
      {7, "\x82" "MILE", &CallerData::UserName, "\x82mile O'Brien"},
  };
  for (const Case& c : cases) {
    ReadWithLine(c.line, c.text);
    EXPECT_EQ((h.door.Caller.*c.field).str(), c.stored) << "line " << c.line;
  }
  std::vector<std::string> lines = kExample;
  lines[8] = "\x1b[5mSPRINGFIELD";
  lines[9] = std::string("1\0", 2);
  // If CR were dropped like the other control bytes, this would read as 45 minutes, 2700 seconds.
  lines[11] = "4\r5";  // a lone CR ends the line: 4 minutes
  Read(Join(lines));
  EXPECT_EQ(h.door.Caller.Location, "[5mspringfield");
  EXPECT_EQ(h.door.Caller.GraphicsMode, 1);
  EXPECT_EQ(h.door.Clocks.SecondsLeft, 240);
}

// A short file is still a successful read, and its missing lines overwrite the fields with empty
// text or 0. That differs from a missing file, which leaves earlier values in place.
TEST_F(DropFileTest, MissingLinesReadAsEmpty) {
  Read("THE NIGHT OWL\r\nANNE\r\nMARIE-SMITH\r\nCOM2\r\n");
  EXPECT_EQ(h.door.Caller.BbsName, "The Night Owl");
  EXPECT_EQ(h.door.Caller.SysopName, "Anne Marie-Smith");
  EXPECT_EQ(h.door.Call.ComPort, 2);
  EXPECT_EQ(h.door.Call.BaudRate, 0);
  EXPECT_EQ(h.door.Caller.UserName, "");
  EXPECT_EQ(h.door.Caller.Location, "");
  EXPECT_EQ(h.door.Clocks.SecondsLeft, 0);

  EXPECT_EQ(Read(""), kResultDone);
  EXPECT_EQ(h.door.Caller.BbsName, "");
  EXPECT_EQ(h.door.Caller.SysopName, "");
}

// A link in the drop file's place is not followed: not even to a file that
// would fail to read (/proc/self/mem), which the door would otherwise take
// for a read failure that ends the run.
TEST_F(DropFileTest, ALinkInTheDropFilesPlaceIsNotFollowed) {
  std::filesystem::create_symlink("/proc/self/mem", dir.path() + "DORINFO1.DEF");
  EXPECT_EQ(ReadDropFile(h.door, dir.path()), kResultFileNotFound);
}

// Leading blanks, one sign and a $ for hexadecimal are accepted; a trailing blank, a tab or any
// other stray character makes the whole text 0. So does a value outside 32 bits: $80000000 is
// 2147483648 and does not wrap to a negative number. Leading zeros do not count towards a limit. A
// result of 0 therefore cannot tell bad text from a real zero.
TEST(TextNumber, OnlyACleanNumberCounts) {
  struct Case { std::string text; std::int32_t expected; } cases[] = {
      {"2400", 2400},         {"   2400", 2400},        {"2400 ", 0},
      {"2400 BAUD", 0},       {"", 0},                   {"   ", 0},
      {"-5", -5},             {"+7", 7},                 {"007", 7},
      {"$FF", 255},           {"$ff", 255},              {"-$10", -16},
      {"$", 0},               {"-", 0},                  {"+", 0},
      {"12a", 0},             {"$1G", 0},                {"FF", 0},
      {"2147483647", INT32_MAX}, {"2147483648", 0},      {"-2147483648", INT32_MIN},
      {"-2147483649", 0},     {"$7FFFFFFF", INT32_MAX},  {"$80000000", 0},
      {"99999999999999999999", 0}, {"00000000000000000000042", 42},
      {"\t5", 0},             {"1.5", 0},                {"--5", 0},
      {"- 5", 0},             {std::string("5\0", 2), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TextNumber(c.text), c.expected) << "[" << c.text << "]";
}

// The two-digit form pads only 0 to 9. A minus sign already fills the second place, so -5 stays as
// it is.
TEST(NumberText, DecimalAndTwoDigitForms) {
  struct Case { std::int32_t n; const char* plain; const char* two; } cases[] = {
      {0, "0", "00"},     {5, "5", "05"},     {12, "12", "12"},  {-5, "-5", "-5"},
      {100, "100", "100"}, {INT32_MIN, "-2147483648", "-2147483648"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberText(c.n).str(), c.plain);
    EXPECT_EQ(NumberText2(c.n).str(), c.two);
  }
}

// Letters that follow no separator become lower case, so a digit starts a word and "3RD" gives
// "3rd". The tilde, control bytes and bytes from 128 up are not separators.
TEST(NameCase, CapitalAfterEachSeparator) {
  struct Case { std::string text, expected; } cases[] = {
      {"JOHN O'BRIEN-SMITH", "John O'Brien-Smith"},
      {"mcdonald", "Mcdonald"},
      {"3RD STREET", "3rd Street"},
      {"springfield, il", "Springfield, Il"},
      {"a|b{c}d~e", "A|B{C}D~e"},
      {"a@b_c`d:e/f", "A@B_C`D:E/F"},
      {"a\x01" "b\x80" "c", "A\x01" "b\x80" "c"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(NameCase(c.text).str(), c.expected) << c.text;
  // Only A to Z change; the byte 0x8e, a capital letter in CP437, stays.
  EXPECT_EQ(LowerText("ABC xyz 09 [\x8e]").str(), "abc xyz 09 [\x8e]");
}

}  // namespace
