// Display files: which form is found, how a file is cut into lines, and
// what the caller and the local console get from it.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "console/console.h"
#include "door/display/ansi_renderer.h"
#include "door/display/display_files.h"
#include "door/display/display_lines.h"
#include "door/info/door_info.h"
#include "door/link/door_init.h"
#include "line/line.h"
#include "os/clock.h"
#include "support/door_harness.h"
#include "support/temp_dir.h"

namespace {

// Writes small files into a temporary directory, shows them through ShowDisplayFile, ShowFile or
// ShowFileAs, and compares three views of the result: the bytes the caller received, the lines
// handed to the line filter, and the cells and cursor of the local console. The filters are plain
// functions, so what they record or act on lives in globals that a test must clear or set before
// showing a file. Later tests run the same file through both output paths and demand equal
// outcomes, then check the stop on a lost link, memory use and the number of writes.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// The lines handed to the line filter, in order.
std::vector<std::string> g_lines;
// Hands the line back unchanged, so recording does not alter what is sent or drawn.
std::string RecordLine(const std::string& line) {
  g_lines.push_back(line);
  return line;
}

// Changes the line's text and length, which proves that the filter's result is what goes out.
std::string Bracket(const std::string& line) { return "<" + line + ">"; }

// A line filter has no door of its own: this one drops the link of the door
// a test points it at.
DoorInfo* g_door_to_stop = nullptr;
// Clears the flag while a line is in hand, so the loss falls between fetching that line and going
// on to the next.
std::string StopAfterLine(const std::string& line) {
  g_door_to_stop->Call.LinkUp = false;
  return line;
}

// Each test runs in a fresh, empty directory of its own.
class DisplayFiles : public ::testing::Test {
 protected:
  // The old directory is read before the change, because the tests use bare file names relative to
  // the current one.
  DisplayFiles() : old_dir_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir_.path());
    g_lines.clear();
  }
  // Runs before dir_ is destroyed, so the process has left the temporary directory by then.
  ~DisplayFiles() override { std::filesystem::current_path(old_dir_); }

  // Drops the opening bytes and resets the console, so that a test sees just its own file.
  // Recording is switched on here; a test that wants another filter must set it after this call.
  void Start(std::uint8_t mode) {
    h.StartRemote(mode);
    h.CallerReceived();
    door.console.Reset();
    door.Switches.LineFilter = RecordLine;
  }
  void Write(const std::string& name, const std::string& bytes) { dir_.Write(name, bytes); }

  DoorHarness h;
  // Must follow h, which it refers to.
  DoorInfo& door = h.door;

 private:
  TempDir dir_;
  std::filesystem::path old_dir_;
};

// --- Finding the file ------------------------------------------------------------

TEST_F(DisplayFiles, SearchOrderByGraphicsMode) {
  // The order is the caller's own form, then ASC, then MSG. A form meant for another mode is
  // passed over even when nothing else exists: an ANSI caller with just an AVT file gets
  // kResultFileNotFound.
  struct Case {
    std::uint8_t mode;
    std::vector<std::string> present;
    std::string shown;  // "" when nothing is
  } cases[] = {
      {kModeAnsi, {"ANS", "AVT", "ASC", "MSG"}, "ANS"},
      {kModeAnsi, {"AVT", "ASC", "MSG"}, "ASC"},
      {kModeAnsi, {"AVT", "MSG"}, "MSG"},
      {kModeAnsi, {"AVT"}, ""},
      {kModeAvatar, {"ANS", "AVT", "ASC", "MSG"}, "AVT"},
      {kModeAvatar, {"ANS", "ASC"}, "ASC"},
      {kModeAvatar, {"ANS", "MSG"}, "MSG"},
      {kModePlain, {"ANS", "AVT", "ASC", "MSG"}, "ASC"},
      {kModePlain, {"ANS", "AVT", "MSG"}, "MSG"},
      {kModePlain, {"ANS", "AVT"}, ""},
  };
  for (const Case& c : cases) {
    // Forms left by the previous case would otherwise be found and hide a wrong search order.
    for (const char* ext : {"ANS", "AVT", "ASC", "MSG"})
      std::filesystem::remove(std::string("OYEZMENU.") + ext);
    // The content names its own extension, so the received text tells which file was chosen.
    for (const std::string& ext : c.present) Write("OYEZMENU." + ext, "form " + ext);
    DoorHarness call;
    call.StartRemote(c.mode);
    call.CallerReceived();
    const std::uint8_t result = ShowDisplayFile(call.door, "OYEZMENU");
    const std::string why = "mode " + std::to_string(c.mode) + ", wanted " + c.shown;
    EXPECT_EQ(call.CallerReceived(), c.shown.empty() ? "" : "form " + c.shown) << why;
    EXPECT_EQ(result, c.shown.empty() ? kResultFileNotFound : kResultDone) << why;
  }
}

TEST_F(DisplayFiles, NamesAreCutAtTheDotAndMatchedCaseBlind) {
  Start(kModeAnsi);
  Write("OYEZ.DAT", "record");
  Write("oyez.ans", "ansi form");
  // The name is cut to OYEZ and searched as OYEZ.ANS, which matches oyez.ans. The existing
  // OYEZ.DAT is not shown, though its exact name was given.
  ShowDisplayFile(door, "OYEZ.DAT");
  EXPECT_EQ(h.CallerReceived(), "ansi form");
  // Cut at the first dot. A cut at the last one would leave oyez.x and find nothing.
  ShowDisplayFile(door, "oyez.x.y");
  EXPECT_EQ(h.CallerReceived(), "ansi form");
}

TEST_F(DisplayFiles, ADirectoryIsNotAFile) {
  Start(kModeAnsi);
  // The directory has the preferred name, so the search must step past it to the ASC form. Asked
  // for directly, it gives the same result as a missing file.
  std::filesystem::create_directory("OYEZMENU.ANS");
  Write("OYEZMENU.ASC", "plain");
  ShowDisplayFile(door, "OYEZMENU");
  EXPECT_EQ(h.CallerReceived(), "plain");
  EXPECT_EQ(ShowFileAs(door, "OYEZMENU.ANS", kModeAnsi), kResultFileNotFound);
  EXPECT_EQ(ShowFileAs(door, "NOSUCH.ANS", kModeAnsi), kResultFileNotFound);
  EXPECT_EQ(h.CallerReceived(), "");
}

TEST_F(DisplayFiles, UnknownGraphicsModeShowsNothing) {
  Start(5);
  Write("OYEZMENU.ASC", "plain");
  // A mode without a form list is not an error: the result is done, although a readable ASC file
  // lies there.
  EXPECT_EQ(ShowDisplayFile(door, "OYEZMENU"), kResultDone);
  EXPECT_EQ(h.CallerReceived(), "");
}

TEST_F(DisplayFiles, CodesTheCallerDoesNotTakeAreShownNowhere) {
  Start(kModePlain);
  Write("CODES.ANS", "one\r\ntwo");
  Write("EMPTY.ANS", "");
  // The last argument is the file's mode, which need not be the caller's. An ANSI file for a plain
  // caller is refused, and the console stays empty too, so both sides keep showing the same.
  EXPECT_EQ(ShowFileAs(door, "CODES.ANS", kModeAnsi), kResultWrongMode);
  EXPECT_EQ(ShowFileAs(door, "EMPTY.ANS", kModeAnsi), kResultDone) << "no line for the writer to refuse";
  EXPECT_EQ(h.CallerReceived(), "");
  EXPECT_EQ(h.Row(1), "");
}

TEST_F(DisplayFiles, FallbackFormsAreShownAsPlainText) {
  Start(kModeAnsi);
  // The ASC form is shown in plain mode although the caller has ANSI. The code takes cells 1 to 5,
  // so the r of "red" lands in cell 6, still in attribute 7.
  const std::string text = "\x1b[31mred";
  Write("OYEZMENU.ASC", text);
  ShowDisplayFile(door, "OYEZMENU");
  EXPECT_EQ(h.CallerReceived(), text);
  EXPECT_EQ(h.Row(1), text);  // the console shows the code as it stands
  EXPECT_EQ(door.console.Cell(6, 1).attr, 7);
}

TEST_F(DisplayFiles, ShowFileTakesTheExactNameInTheCallersMode) {
  Start(kModeAnsi);
  Write("OYEZ.DAT", "\x1b[5;5Hdat");
  Write("OYEZ.ANS", "ans");
  // No search by extension takes place, so OYEZ.ANS is left alone. The file is read as ANSI
  // because the caller is, and the code moves the cursor to row 5, column 5 before "dat" is drawn.
  EXPECT_EQ(ShowFile(door, "OYEZ.DAT"), kResultDone);
  EXPECT_EQ(h.CallerReceived(), "\x1b[5;5Hdat");
  EXPECT_EQ(h.Row(5), "    dat");
}

TEST_F(DisplayFiles, NothingBeforeTheDoorStarts) {
  // The file exists, so the refusal comes from the door not being started and not from a failed
  // search.
  Write("OYEZMENU.ASC", "plain");
  EXPECT_EQ(ShowFileAs(door, "OYEZMENU.ASC", kModePlain), kResultNotStarted);
  EXPECT_EQ(ShowDisplayFile(door, "OYEZMENU"), kResultNotStarted);
  EXPECT_EQ(h.Row(1), "");
}

// --- Cutting a file into lines --------------------------------------------------

TEST_F(DisplayFiles, LineEnds) {
  // A line ends at CR LF or LF CR, and either goes out as CR LF. Pairs are taken from the left: in
  // "a\n\r\n" the LF CR ends the line "a" and the last LF is left over as the byte of a second
  // line. In "a\r\r\n" the first CR has no LF after it, so it stays in the line.
  struct Case {
    const char* why;
    std::string file, received;
    std::vector<std::string> lines;
  } cases[] = {
      {"CR LF", "one\r\ntwo\r\n", "one\r\ntwo\r\n", {"one", "two"}},
      {"LF CR", "one\n\rtwo", "one\r\ntwo", {"one", "two"}},
      {"last line without end", "a\r\nb", "a\r\nb", {"a", "b"}},
      {"lone CR and LF are bytes", "a\rb\nc", "a\rb\nc", {"a\rb\nc"}},
      {"CR CR LF", "a\r\r\n", "a\r\r\n", {"a\r"}},
      {"LF CR LF", "a\n\r\n", "a\r\n\n", {"a", "\n"}},
      {"empty lines", "\r\n\r\n", "\r\n\r\n", {"", ""}},
      {"byte 26 is a byte", "a\x1a" "b\r\nc", "a\x1a" "b\r\nc", {"a\x1a" "b", "c"}},
      {"empty file", "", "", {}},
  };
  Start(kModePlain);
  for (const Case& c : cases) {
    Write("T.ASC", c.file);
    // The same door serves all cases, so the record has to be emptied before each.
    g_lines.clear();
    EXPECT_EQ(ShowFileAs(door, "T.ASC", kModePlain), kResultDone) << c.why;
    EXPECT_EQ(h.CallerReceived(), c.received) << c.why;
    EXPECT_EQ(g_lines, c.lines) << c.why;
  }
}

TEST_F(DisplayFiles, LongLinesComeInPiecesOf255) {
  std::string file;
  for (int i = 0; i < 100; ++i) file += "abc\n";  // lone line feeds: 400 bytes, no line end
  for (std::uint8_t mode : {kModePlain, kModeAnsi, kModeAvatar}) {
    DoorHarness call;
    call.StartRemote(mode);
    call.CallerReceived();
    call.door.Switches.LineFilter = RecordLine;
    g_lines.clear();
    Write("LONG", file);
    ShowFileAs(call.door, "LONG", mode);
    EXPECT_EQ(call.CallerReceived(), file) << "mode " << int(mode);
    ASSERT_EQ(g_lines.size(), 2u) << "mode " << int(mode);
    EXPECT_EQ(g_lines[0], file.substr(0, 255)) << "mode " << int(mode);
    // The second piece holds the remaining 145 bytes. The caller's bytes equal the file, so the
    // cut itself adds no line end.
    EXPECT_EQ(g_lines[1], file.substr(255)) << "mode " << int(mode);
  }
}

// A full ANSI line is cut before a code that starts in its last 56 bytes,
// so that the local console sees the code whole.
TEST_F(DisplayFiles, FullAnsiLineIsSplitBeforeACode) {
  Start(kModeAnsi);
  const std::string code = "\x1b[1;33m";
  // The code starts at byte 230, inside the last 56 bytes of a full line, which are 200 to 255.
  // The first line therefore stops after 229 bytes, and the other 71 form the second.
  std::string file = std::string(229, 'a') + code;
  file += std::string(300 - file.size(), 'b');
  Write("SPLIT.ANS", file);
  ShowFileAs(door, "SPLIT.ANS", kModeAnsi);
  EXPECT_EQ(h.CallerReceived(), file);  // no line end added anywhere
  ASSERT_EQ(g_lines.size(), 2u);
  EXPECT_EQ(g_lines[0], std::string(229, 'a'));
  EXPECT_EQ(g_lines[1], file.substr(229));
  // 229 glyphs fill two rows and 69 cells of the third; the code is acted on.
  EXPECT_EQ(door.console.Cell(69, 3).ch, 'a');
  // The first b follows the code, so it must already be bright yellow, attribute 14. A code cut in
  // two would have left its pieces on the screen as text.
  EXPECT_EQ(door.console.Cell(70, 3).ch, 'b');
  EXPECT_EQ(door.console.Cell(70, 3).attr, 14);
}

TEST_F(DisplayFiles, CodeAcrossTheCutBeginsTheNextLine) {
  // A plain cut at 255 would fall inside the first two codes: the ANSI one starts at byte 251 and
  // is 8 long, the AVATAR one fills bytes 253 to 256. The third starts at byte 200, the first
  // position that still counts as the tail, since 255 - 56 = 199.
  struct Case {
    std::uint8_t mode;
    std::string file;
    std::size_t first_line;
  } cases[] = {
      {kModeAnsi, std::string(250, 'a') + "\x1b[20;30HZ", 250},
      {kModeAvatar, std::string(252, 'a') + Bytes({22, 8, 20, 30}) + "Z", 252},
      {kModeAvatar, std::string(199, 'a') + Bytes({22, 8, 20, 30}) + std::string(60, 'q') + "Z",
       199},  // the code is the very first byte of the tail
  };
  for (const Case& c : cases) {
    DoorHarness call;
    call.StartRemote(c.mode);
    call.CallerReceived();
    call.door.console.Reset();
    call.door.Switches.LineFilter = RecordLine;
    g_lines.clear();
    Write("CUT", c.file);
    ShowFileAs(call.door, "CUT", c.mode);
    EXPECT_EQ(call.CallerReceived(), c.file) << "mode " << int(c.mode);
    ASSERT_GE(g_lines.size(), 2u) << "mode " << int(c.mode);
    EXPECT_EQ(g_lines[0].size(), c.first_line) << "mode " << int(c.mode);
    // The move goes to column 30, row 20. In the first two cases Z follows the code at once. In
    // the third, 60 q's come between, so a q stands there.
    EXPECT_EQ(call.door.console.Cell(30, 20).ch, c.mode == kModeAnsi || c.first_line == 252 ? 'Z' : 'q')
        << "mode " << int(c.mode);
  }
}

TEST_F(DisplayFiles, FullLineWithoutACodeInItsTailStaysWhole) {
  Start(kModeAnsi);
  // The code starts before byte 200 and runs past the end of the line.
  std::string file = std::string(198, 'a') + "\x1b[" + std::string(100, '1') + "m";
  // With 198 letters in front, ESC is byte 199, one short of the tail. The line is cut at 255 in
  // the middle of the code, and the other 46 bytes follow as the second line. The caller's stream
  // is still unbroken.
  Write("WHOLE.ANS", file);
  ShowFileAs(door, "WHOLE.ANS", kModeAnsi);
  EXPECT_EQ(h.CallerReceived(), file);
  ASSERT_EQ(g_lines.size(), 2u);
  EXPECT_EQ(g_lines[0].size(), 255u);
}

TEST_F(DisplayFiles, PlainFullLineIsNotSplit) {
  Start(kModePlain);
  // ESC is byte 231, where ANSI text would be cut. In plain text it is a byte like any other, so
  // the line keeps its full 255.
  std::string file = std::string(230, 'a') + "\x1b[31m" + std::string(65, 'b');
  Write("P.ASC", file);
  ShowFileAs(door, "P.ASC", kModePlain);
  ASSERT_EQ(g_lines.size(), 2u);
  EXPECT_EQ(g_lines[0], file.substr(0, 255));
}

// In AVATAR text a 22 four bytes before a line-end pair belongs to a code:
// its argument bytes are row and column, not a line end.
TEST_F(DisplayFiles, AvatarArgumentsAreNotLineEnds) {
  // After 22 and 8 come row and column, so 13, 10 means row 13, column 10. The pair that really
  // ends the line stands after "CD". In the second case that one is turned round to CR LF, while
  // the 10, 13 inside the code must keep its order or the cursor would land elsewhere.
  struct Case {
    std::string file, received;
    int col, row;  // where "CD" lands
  } cases[] = {
      {"AB" + Bytes({22, 8, 13, 10}) + "CD\r\nEF", "AB" + Bytes({22, 8, 13, 10}) + "CD\r\nEF", 10, 13},
      {"AB" + Bytes({22, 8, 10, 13}) + "CD\n\rEF", "AB" + Bytes({22, 8, 10, 13}) + "CD\r\nEF", 13, 10},
  };
  Start(kModeAvatar);
  for (const Case& c : cases) {
    door.console.Reset();
    g_lines.clear();
    Write("OYEZ.AVT", c.file);
    ShowFileAs(door, "OYEZ.AVT", kModeAvatar);
    EXPECT_EQ(h.CallerReceived(), c.received);
    // The first line is 8 bytes: AB, the four of the code, and CD.
    EXPECT_EQ(g_lines, (std::vector<std::string>{c.file.substr(0, 8), "EF"}));
    EXPECT_EQ(door.console.Cell(c.col, c.row).ch, 'C');
    EXPECT_EQ(door.console.Cell(1, c.row + 1).ch, 'E');  // after the one line end
  }
}

TEST_F(DisplayFiles, TheSameBytesEndTheLineInAnsiText) {
  Start(kModeAnsi);
  // In ANSI text 22 has no such meaning, so 10, 13 ends the line and goes out as 13, 10.
  Write("OYEZ.ANS", "AB" + Bytes({22, 8, 10, 13}) + "CD");
  ShowFileAs(door, "OYEZ.ANS", kModeAnsi);
  EXPECT_EQ(h.CallerReceived(), "AB" + Bytes({22, 8, 13, 10}) + "CD");
  EXPECT_EQ(g_lines, (std::vector<std::string>{"AB\x16\x08", "CD"}));
}

// --- The filter and the link -------------------------------------------------------

TEST_F(DisplayFiles, LinesPassTheFilter) {
  Start(kModePlain);
  // Replaces the recorder that Start installed.
  door.Switches.LineFilter = Bracket;
  Write("F.ASC", "one\r\ntwo");
  ShowFileAs(door, "F.ASC", kModePlain);
  // The brackets close before CR LF: the filter sees a line without its end, which is added
  // afterwards.
  EXPECT_EQ(h.CallerReceived(), "<one>\r\n<two>");
  EXPECT_EQ(h.Row(1), "<one>");
}

TEST_F(DisplayFiles, StopsAfterTheLineDuringWhichTheLinkWentDown) {
  Start(kModePlain);
  // Must be set before the file is shown, as the filter follows this pointer without a check.
  g_door_to_stop = &door;
  door.Switches.LineFilter = StopAfterLine;
  Write("F.ASC", "one\r\ntwo\r\nthree");
  ShowFileAs(door, "F.ASC", kModePlain);
  // The line in hand is finished with its line end, and the flag is looked at before the next one
  // is sent. The harness can still read the bytes because just the flag was cleared.
  EXPECT_EQ(h.CallerReceived(), "one\r\n");
}

// --- Any file at all ------------------------------------------------------------------

TEST_F(DisplayFiles, HostileFilesAreShownWithoutHarm) {
  // Four rounds make 1024 bytes, more than one full line, so the cuts fall at different byte
  // values.
  std::string every;
  for (int round = 0; round < 4; ++round)
    for (int c = 0; c < 256; ++c) every.push_back(static_cast<char>(c));
  const std::string files[] = {
      every,
      std::string(1000, '\x1b'),
      std::string(1000, '\x16'),
      std::string(600, '\r') + std::string(600, '\n'),
      "text\x1b[1;3",
      "text\x1b",
      "text" + Bytes({22, 8}),
      "text" + Bytes({25, 'x'}),
      "\x1b[" + std::string(400, '9'),
  };
  for (std::uint8_t mode : {kModePlain, kModeAnsi, kModeAvatar}) {
    // One door takes the whole list in turn, so whatever an unfinished code leaves behind is still
    // there when the next file is shown.
    DoorHarness call;
    call.StartRemote(mode);
    for (const std::string& file : files) {
      call.CallerReceived();
      Write("BAD", file);
      EXPECT_EQ(ShowFileAs(call.door, "BAD", mode), kResultDone);
      // Sizes are compared, not bytes, because LF CR goes out as CR LF: two bytes for two.
      EXPECT_EQ(call.CallerReceived().size(), file.size()) << "mode " << int(mode);
      const Console& console = call.door.console;
      EXPECT_TRUE(console.WhereX() >= 1 && console.WhereX() <= 80 && console.WhereY() >= 1 && console.WhereY() <= 25);
    }
  }
  DoorHarness call;
  call.StartRemote(kModeAnsi);
  call.door.console.Reset();
  Write("END.ANS", "text\x1b[1;3");
  ShowFileAs(call.door, "END.ANS", kModeAnsi);
  // A code the file never finishes is drawn as its bytes, ESC included, and not swallowed.
  EXPECT_EQ(call.Row(1), "text\x1b[1;3");
}

TEST_F(DisplayFiles, RandomFilesKeepTheCursorOnScreenAndLoseNoByte) {
  // Bytes that start, continue or end codes and lines. CR and LF stand here twice to make line
  // ends more frequent.
  static const std::string kHot = "\x1b[;0123456789Hfm\x16\x19\x0c\r\n\r\n\x01\x02\x08";
  // The fixed seed gives the same sequence on each run, so a round number in a failure message can
  // be run again.
  std::mt19937 rng(4091u);
  std::uniform_int_distribution<int> length(0, 1500), byte(0, 255), pick(0, 2), mode_of(0, 2);
  for (int i = 0; i < 300; ++i) {
    std::string file(static_cast<std::size_t>(length(rng)), ' ');
    // About one byte in three is fully random, the others come from kHot. Evenly random bytes
    // would seldom form a code.
    for (char& c : file)
      c = static_cast<char>(pick(rng) == 0 ? byte(rng) : kHot[static_cast<std::size_t>(byte(rng)) % kHot.size()]);
    const std::uint8_t mode = static_cast<std::uint8_t>(mode_of(rng));
    DoorHarness call;
    call.StartRemote(mode);
    call.CallerReceived();
    Write("RND", file);
    ShowFileAs(call.door, "RND", mode);
    // Line-end pairs go out as CR LF, every other byte as it is.
    ASSERT_EQ(call.CallerReceived().size(), file.size()) << "round " << i;
    const Console& console = call.door.console;
    ASSERT_TRUE(console.WhereX() >= 1 && console.WhereX() <= 80) << "round " << i;
    ASSERT_TRUE(console.WhereY() >= 1 && console.WhereY() <= 25) << "round " << i;
  }
}

// --- Sent first, drawn after --------------------------------------------------------

// With the door's own filter a file goes to the caller first and is drawn
// after; with any other filter each line goes through the writers. Both
// must leave the caller, the console and the counts exactly alike.
std::string SameLine(const std::string& line) { return line; }

// What the two output paths have to agree on. cells holds a character and an attribute for each of
// the 80 by 25 positions, 4000 bytes in all. bells is the number rung during this one file.
struct Outcome {
  std::string received, cells;
  int x, y;
  std::uint8_t attr, fore, back, result;
  std::int16_t line_count;
  unsigned bells;
};

// Shows one file on a door of its own, so the two runs being compared start from the same state.
// mode is the file's, caller_mode the caller's; they differ when a wrong mode or a plain file is
// being tested.
Outcome ShowWith(LineFilterHook filter, const std::string& name, std::uint8_t mode, std::uint8_t caller_mode,
                 bool local_bell, bool local_call = false) {
  DoorHarness h;
  if (local_call) h.StartLocal(caller_mode);
  else h.StartRemote(caller_mode);
  h.CallerReceived();
  DoorInfo& door = h.door;
  const Console& console = door.console;
  door.console.Reset();
  door.Switches.LineFilter = filter;
  door.Switches.LocalBell = local_bell;
  // Taken before the file, so that bells rung during the start are not counted.
  const unsigned bells = console.BellCount();
  const std::uint8_t result = ShowFileAs(door, name, mode);
  Outcome o{h.CallerReceived(), "", console.WhereX(), console.WhereY(), console.Attr(), door.Output.Screen.CurrentFore,
            door.Output.Screen.CurrentBack, result, door.Output.LineCount, console.BellCount() - bells};
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      o.cells.push_back(static_cast<char>(console.Cell(col, row).ch));
      o.cells.push_back(static_cast<char>(console.Cell(col, row).attr));
    }
  return o;
}

// Where two long texts first differ, and around it, in place of both whole.
std::string FirstDifference(const std::string& a, const std::string& b) {
  const std::size_t at =
      static_cast<std::size_t>(std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()), b.begin()).first -
                               a.begin());
  auto around = [at](const std::string& s) { return ::testing::PrintToString(s.substr(at > 8 ? at - 8 : 0, 24)); };
  return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at " +
         std::to_string(at) + ": " + around(a) + " / " + around(b);
}

void ExpectSame(const Outcome& direct, const Outcome& writers, const std::string& what) {
  EXPECT_TRUE(direct.received == writers.received)
      << what << ": " << FirstDifference(direct.received, writers.received);
  EXPECT_EQ(direct.cells, writers.cells) << what;
  EXPECT_EQ(direct.x, writers.x) << what;
  EXPECT_EQ(direct.y, writers.y) << what;
  EXPECT_EQ(direct.attr, writers.attr) << what;
  EXPECT_EQ(direct.fore, writers.fore) << what;
  EXPECT_EQ(direct.back, writers.back) << what;
  EXPECT_EQ(direct.result, writers.result) << what;
  EXPECT_EQ(direct.line_count, writers.line_count) << what;
  EXPECT_EQ(direct.bells, writers.bells) << what;
}

TEST_F(DisplayFiles, SentFirstAndDrawnAfterIsTheSameAsLineByLine) {
  static const std::string kHot = "\x1b[;0123456789HfmJKsuABCD\x16\x19\x0c\r\n\r\n\n\r\x01\x02\x07\x08";
  std::mt19937 rng(7717u);
  std::uniform_int_distribution<int> byte(0, 255), pick(0, 3), mode_of(0, 2), run(0, 120);
  // Each tenth file has at least 150000 bytes, past the 131072 of one read buffer. The others aim
  // for at most 120 * 30 = 3600.
  for (int i = 0; i < 60; ++i) {
    // Mostly short files; some long enough to cross the read buffer's edge.
    const std::size_t size = i % 10 == 0 ? 150000 + static_cast<std::size_t>(byte(rng)) : static_cast<std::size_t>(run(rng)) * 30;
    std::string file;
    while (file.size() < size) {
      file.append(static_cast<std::size_t>(run(rng)), static_cast<char>(0xB0 + pick(rng)));
      // Adds one to four bytes, and a quarter of them are fully random.
      for (int k = pick(rng); k >= 0; --k)
        file.push_back(pick(rng) == 0 ? static_cast<char>(byte(rng)) : kHot[static_cast<std::size_t>(byte(rng)) % kHot.size()]);
      // Three chunks in four end a line, and a quarter of those use LF CR, where the bytes sent
      // differ from the bytes in the file.
      if (pick(rng) != 0) file += pick(rng) == 0 ? "\n\r" : "\r\n";
    }
    const std::uint8_t mode = static_cast<std::uint8_t>(mode_of(rng));
    const bool local_bell = pick(rng) == 0;
    Write("SAME", file);
    const std::string what = "round " + std::to_string(i) + ", mode " + std::to_string(mode);
    // SameLine returns its line unchanged, so the text is no different. It serves to be a filter
    // other than KeepLine, which selects the line-by-line path.
    ExpectSame(ShowWith(KeepLine, "SAME", mode, mode, local_bell), ShowWith(SameLine, "SAME", mode, mode, local_bell),
               what);
    // The failed checks do not stop the loop by themselves. Leaving here keeps the failing file's
    // report from being buried under later rounds.
    if (HasFailure()) return;
  }
}

// CR LF lines up to byte `at` of a file (a read buffer is 128 kB), then
// `rest`; short enough for the socket pair to hold all of it.
std::string LinesThen(std::size_t at, const std::string& rest) {
  // Fills up with 40-byte lines and pads with o's, so rest starts at offset `at` exactly. For at =
  // 131071 that is 3276 lines, 131040 bytes, and 31 o's.
  std::string file;
  while (file.size() + 40 <= at) file += std::string(38, '\xB1') + "\r\n";
  file += std::string(at - file.size(), 'o');
  return file + rest + "\r\ntail\r\n";
}

std::string WithLfCr(std::string text) {
  for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) text.replace(at, 2, "\n\r");
  return text;
}

TEST_F(DisplayFiles, SentFirstAndDrawnAfterInEveryCase) {
  const std::string wide(300, '\xDB');
  constexpr std::size_t kPiece = 128 * 1024;
  struct Case {
    const char* what;
    std::string file;
    std::uint8_t mode, caller_mode;
  } cases[] = {
      {"a plain file to an ANSI caller", "one\r\ntwo\x1b[31m\r\n", kModePlain, kModeAnsi},
      {"ANSI text to a plain caller (wrong mode)", "one\r\ntwo\r\n", kModeAnsi, kModePlain},
      {"a split line", wide.substr(0, 229) + "\x1b[1;31mred" + std::string(60, 'x'), kModeAnsi, kModeAnsi},
      {"an AVATAR move that holds 13 and 10", "ab\x16\x08\r\ncd\r\n", kModeAvatar, kModeAvatar},
      {"lone line feeds", std::string(600, '\n'), kModeAnsi, kModeAnsi},
      {"LF CR line ends", "one\n\rtwo\n\r\n\r", kModeAnsi, kModeAnsi},
      {"LF CR line ends in a long file", WithLfCr(LinesThen(kPiece + 300, "x")), kModeAnsi, kModeAnsi},
      {"an LF CR far into a long file", LinesThen(kPiece + 4077, "x\n\ry"), kModeAnsi, kModeAnsi},
      {"an LF CR across a read buffer's edge", LinesThen(kPiece - 1, "\n\ry"), kModeAnsi, kModeAnsi},
      {"an LF at a read buffer's edge, no CR after", LinesThen(kPiece - 1, "\nxy"), kModeAnsi, kModeAnsi},
      {"CR LF CR LF across the edge", LinesThen(kPiece - 2, "\r\n\r\n"), kModePlain, kModePlain},
      {"bells", "\x07ding\r\n\x07", kModePlain, kModePlain},
      {"an empty file", "", kModeAnsi, kModeAnsi},
      {"no known mode", "one\r\ntwo\r\n", 3, 3},
  };
  for (const Case& c : cases) {
    Write("CASE", c.file);
    for (bool local_call : {false, true})
      for (bool local_bell : {false, true})
        ExpectSame(ShowWith(KeepLine, "CASE", c.mode, c.caller_mode, local_bell, local_call),
                   ShowWith(SameLine, "CASE", c.mode, c.caller_mode, local_bell, local_call),
                   std::string(c.what) + (local_call ? ", local call" : ""));
  }
}

// --- Nobody watching the console ----------------------------------------------------

// Each spacing answers a line that began 63 to 64 of its steps (1, 64,
// 4,096 lines) before the last one noted, or -1 until there are so many.
TEST(LineStartsTest, EachSpacingLooksBackSixtyFourOfItsSteps) {
  for (std::int64_t noted : {1, 64, 65, 4095, 4097, 262144, 262145, 300001}) {
    LineStarts starts;
    for (std::int64_t line = 0; line < noted; ++line) starts.Note(line * 10);
    std::int64_t step = 1;
    for (int level = 0; level < LineStarts::kLevels; ++level, step *= 64) {
      const std::int64_t at = starts.Back(level);
      if (noted <= 64 * step) {
        EXPECT_EQ(at, -1) << noted << " lines, level " << level;
        continue;
      }
      ASSERT_EQ(at % 10, 0);
      const std::int64_t back = noted - 1 - at / 10;
      EXPECT_TRUE(back >= 63 * step && back < 64 * step) << noted << " lines, level " << level << ": " << back;
    }
  }
}

// The line ends of a text as ReadLine cuts its lines, byte by byte: in a
// run of CR and LF bytes the pairs are taken from its start, and a line
// over 255 bytes, its pair included, ends the walk unsure.
struct WalkedBytes {
  bool sure = true;
  std::int64_t pairs = 0;
  std::set<std::int64_t> starts{0};
  std::vector<std::int64_t> lf_cr;
};

WalkedBytes WalkBytes(const std::string& s) {
  WalkedBytes w;
  std::int64_t lone = -1, line_start = 0;
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(s.size()); ++i) {
    const char c = s[static_cast<std::size_t>(i)];
    if (c != '\r' && c != '\n') continue;
    if (lone != i - 1 || c == s[static_cast<std::size_t>(lone)]) {
      lone = i;
      continue;
    }
    if (i + 1 - line_start > 255) {
      w.sure = false;
      return w;
    }
    ++w.pairs;
    line_start = i + 1;
    w.starts.insert(line_start);
    if (c == '\r') w.lf_cr.push_back(i - 1);
    lone = -1;
  }
  return w;
}

// Walked a piece at a time, with runs of text with pairs of one kind
// taken 256 bytes at a time where the processor can, the line ends are
// those of the bytes, and every line start noted is one. Every other text
// is the one before it with each CR an LF and each LF a CR.
TEST(LineEndWalkTest, PiecesAndRunsAgreeWithTheBytes) {
  std::mt19937 rng(1106u);
  std::uniform_int_distribution<int> length(0, 140), percent(0, 99), piece(1, 9000);
  static const char* const kOdd[] = {"\r", "\n", "\n\r", "\r\r\n", "\r\n\r\n", "\n\r\n\r"};
  for (int text = 0; text < 42; ++text) {
    const int odd_percent = text % 6 < 2 ? 0 : text % 6 < 4 ? 2 : 30;
    const int long_line = text % 10 >= 8 ? 1000 : -1;  // a line of 300 bytes there
    // The last two texts are one piece each, and before some of their runs
    // of 256 bytes (from byte 64 on) stands an LF CR with an LF after it,
    // or a lone LF with a CR LF after it, which a run of CR LF pairs would
    // take as its own.
    const bool one_piece = text >= 40;
    std::string s;
    for (int line = 0; s.size() < 200000; ++line) {
      s.append(static_cast<std::size_t>(line == long_line ? 300 : one_piece ? 60 : length(rng)), 'x');
      s += percent(rng) < odd_percent ? kOdd[percent(rng) % 6] : "\r\n";
    }
    for (std::size_t at = 64 + 256; one_piece && at + 2 < s.size(); at += 256 * 7) {
      if (s[at - 3] == 'x' && s[at + 1] == 'x') s.replace(at - 2, 3, "\n\r\n");
      const std::size_t later = at + 256 * 3;
      if (later + 2 < s.size() && s[later - 2] == 'x' && s[later + 2] == 'x') s.replace(later - 1, 3, "\n\r\n");
    }
    if (text % 2 == 1)
      for (char& c : s) c = c == '\r' ? '\n' : c == '\n' ? '\r' : c;
    const WalkedBytes expected = WalkBytes(s);
    for (const std::int64_t coarse_before : {std::int64_t{0}, std::int64_t{150000}, INT64_MAX}) {
      LineEndWalk walk;
      LineStarts starts;
      std::vector<std::int64_t> lf_cr;
      LfCrPairs piece_lf_cr;
      for (std::size_t at = 0; at < s.size() && walk.sure;) {
        const std::size_t n = one_piece ? s.size() : std::min(s.size() - at, static_cast<std::size_t>(piece(rng)));
        // Each piece in a buffer of its own, as the reader hands it out.
        const std::string bytes = s.substr(at, n);
        piece_lf_cr.clear();
        WalkLineEnds(walk, bytes.data(), n, static_cast<std::int64_t>(at), coarse_before, starts, piece_lf_cr);
        lf_cr.insert(lf_cr.end(), piece_lf_cr.lfs.begin(), piece_lf_cr.lfs.end());
        for (const std::int64_t chunk : piece_lf_cr.chunks)
          for (std::int64_t i = chunk; i < chunk + 256; ++i)
            if (s[static_cast<std::size_t>(i)] == '\n') lf_cr.push_back(i);
        at += n;
      }
      const std::string what = "text " + std::to_string(text) + ", coarse before " + std::to_string(coarse_before);
      ASSERT_EQ(walk.sure, expected.sure) << what;
      if (!walk.sure) continue;
      EXPECT_EQ(walk.pairs, expected.pairs) << what;
      std::sort(lf_cr.begin(), lf_cr.end());
      EXPECT_EQ(lf_cr, expected.lf_cr) << what;
      for (int level = 0; level < LineStarts::kLevels; ++level) {
        const std::int64_t start = starts.Back(level);
        EXPECT_TRUE(start < 0 || expected.starts.count(start) == 1) << what << ", level " << level << ": " << start;
      }
    }
  }
}

// What a file leaves behind that anything after it may use: the bytes, the
// cursor, the colours, the saved cursor and the line count (and the bells
// rung on the console, which only a watcher hears).
struct StateAfter {
  std::string received;
  int x, y;
  std::uint8_t attr, fore, back, saved_x, saved_y;
  bool bold, blink;
  std::int16_t line_count;
  unsigned bells;

  auto Key() const { return std::tie(received, x, y, attr, fore, back, saved_x, saved_y, bold, blink, line_count); }
};

StateAfter ShowWatched(bool watched, const std::string& name, std::uint8_t mode, const ScreenState& screen_before) {
  DoorHarness h(CallerOn::kFakeLink);
  h.host.SetConsoleWatched(watched);
  h.StartRemote(mode);
  h.CallerReceived();
  DoorInfo& door = h.door;
  // A cursor and colours of its own before the file, as a menu leaves them.
  door.console.GotoXY(37, 11);
  door.console.SetAttr(0x1E);
  door.Output.Screen = screen_before;
  ShowFileAs(door, name, mode);
  const ScreenState& s = door.Output.Screen;
  return {h.CallerReceived(), door.console.WhereX(), door.console.WhereY(),  door.console.Attr(),
          s.CurrentFore,      s.CurrentBack,         s.SavedCursorX,         s.SavedCursorY,
          s.BoldOn,           s.BlinkOn,             door.Output.LineCount,  door.console.BellCount()};
}

// Files of many lines, each kind of code more or less often: SGR with and
// without a reset, saves and restores, moves, positions, clears, LF CR
// line ends, lines too long for their line ends to be sure.
std::string StateFile(std::mt19937& rng) {
  static const char* const kCodes[] = {"\x1b[0;31m", "\x1b[1;44m", "\x1b[5m",  "\x1b[32m", "\x1b[s",
                                       "\x1b[u",     "\x1b[3A",    "\x1b[12B", "\x1b[9C", "\x1b[80D",
                                       "\x1b[5;20H", "\x1b[2J",    "\x1b[K",   "\x1b[7m", "\x1b[1;3"};
  constexpr int kKinds = sizeof kCodes / sizeof kCodes[0];
  std::uniform_int_distribution<int> lines_of(10, 9000), run(0, 70), percent(0, 99), kind(0, kKinds - 1);
  // How often each kind of code comes, per file: some files never reset
  // their colours or never save the cursor, some only near their start.
  int often[kKinds];
  for (int& o : often) o = percent(rng) < 30 ? 0 : percent(rng) / 4;
  const int lines = lines_of(rng), early = percent(rng) < 30 ? lines / 3 : lines;
  const int long_line = percent(rng) < 15 ? lines / 2 : -1;
  const bool lf_cr = percent(rng) < 25;
  std::string file = "\x07";
  for (int line = 0; line < lines; ++line) {
    const int k = kind(rng);
    if ((line < early || k > 4) && percent(rng) < often[k]) file += kCodes[k];
    file.append(static_cast<std::size_t>(run(rng)), static_cast<char>(0xB0 + line % 3));
    if (line == long_line) file.append(300, 'x');
    file += lf_cr && percent(rng) < 50 ? "\n\r" : "\r\n";
  }
  return file;
}

// With nobody to see the console only the end of a long file is drawn, and
// it leaves what drawing all of it leaves.
TEST_F(DisplayFiles, NobodyWatchingLeavesTheSameStateAsDrawingAll) {
  std::mt19937 rng(2027u);
  std::uniform_int_distribution<int> mode_of(0, 2), flag(0, 1), coin(0, 99);
  int drawn_from_the_end = 0;
  for (int i = 0; i < 120; ++i) {
    const std::uint8_t mode = static_cast<std::uint8_t>(mode_of(rng));
    Write("STATE", StateFile(rng));
    ScreenState before;
    before.CurrentFore = 14;
    before.CurrentBack = 1;
    before.BoldOn = flag(rng) == 1;
    before.BlinkOn = flag(rng) == 1;
    before.SavedCursorX = static_cast<std::uint8_t>(1 + coin(rng) % 80);
    before.SavedCursorY = static_cast<std::uint8_t>(1 + coin(rng) % 25);
    const StateAfter all = ShowWatched(true, "STATE", mode, before);
    const StateAfter alone = ShowWatched(false, "STATE", mode, before);
    EXPECT_TRUE(all.Key() == alone.Key()) << "file " << i << ", mode " << int{mode} << ": cursor " << all.x << ","
                                          << all.y << " / " << alone.x << "," << alone.y << ", attr " << int{all.attr}
                                          << " / " << int{alone.attr} << ", saved " << int{all.saved_x} << ","
                                          << int{all.saved_y} << " / " << int{alone.saved_x} << ","
                                          << int{alone.saved_y} << ", lines " << all.line_count << " / "
                                          << alone.line_count;
    if (alone.bells < all.bells) ++drawn_from_the_end;
  }
  // Most files are settled by their ends: the bell that begins each was not
  // drawn.
  EXPECT_GT(drawn_from_the_end, 10) << "of 120";
}

// What only the start of a long file settles: the state it leaves is
// still that of drawing all of it.
TEST_F(DisplayFiles, NobodyWatchingKeepsWhatOnlyTheStartSettles) {
  auto lines = [](int count, const std::string& end) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "\x1b[0;3" + std::to_string(i % 8) + "m" + std::string(40, '\xB1') + end;
    return text;
  };
  const std::string plain_lines = [] {
    std::string text;
    for (int i = 0; i < 9000; ++i) text += std::string(30, '\xB2') + "\r\n";
    return text;
  }();
  struct Case {
    const char* what;
    std::string file;
    std::uint8_t mode;
  } cases[] = {
      {"a save at the start, a restore in the last line", "\x1b[5;9H\x1b[s" + lines(9000, "\r\n") + "\x1b[u\x1b[2B",
       kModeAnsi},
      {"a save at the start, a restore and a save again in the last line",
       "\x1b[5;9H\x1b[s" + lines(9000, "\r\n") + "\x1b[u\x1b[s\r\n", kModeAnsi},
      {"a save in the first line that has 's' in a code's parameters", "\x1b[1;2s" + lines(5000, "\r\n") + "\x1b[u",
       kModeAnsi},
      {"colours set only at the start", "\x1b[1;5;33;44m" + plain_lines, kModeAnsi},
      {"a move to the top in the last line", lines(9000, "\r\n") + "\x1b[24A", kModeAnsi},
      {"a clear near the end", lines(9000, "\r\n") + "\x1b[2J" + lines(3, "\r\n"), kModeAnsi},
      {"LF CR line ends", lines(9000, "\n\r"), kModeAnsi},
      {"a line too long for the line ends to be sure",
       lines(4000, "\r\n") + std::string(300, 'x') + "\n\r" + lines(4000, "\n\r"), kModeAnsi},
      {"plain text with codes in it", lines(9000, "\r\n") + "\x1b[u", kModePlain},
      {"AVATAR", "\x16\x01\x1f" + plain_lines, kModeAvatar},
  };
  ScreenState before;
  before.SavedCursorX = 70;
  before.SavedCursorY = 3;
  for (const Case& c : cases) {
    Write("START", c.file);
    const StateAfter all = ShowWatched(true, "START", c.mode, before);
    const StateAfter alone = ShowWatched(false, "START", c.mode, before);
    EXPECT_TRUE(all.Key() == alone.Key()) << c.what << ": cursor " << all.x << "," << all.y << " / " << alone.x << ","
                                          << alone.y << ", attr " << int{all.attr} << " / " << int{alone.attr}
                                          << ", saved " << int{all.saved_x} << "," << int{all.saved_y} << " / "
                                          << int{alone.saved_x} << "," << int{alone.saved_y};
  }
}

// A caller who is gone by the first line gets that line alone, and the
// console shows no more than was sent.
TEST_F(DisplayFiles, LinkDownStopsBothPassesAfterOneLine) {
  Write("F.ANS", "first\r\nsecond\r\nthird\r\n");
  DoorHarness call;
  call.StartRemote(kModeAnsi);
  call.CallerReceived();
  call.door.console.Reset();
  // Down before the first line, unlike the test where a filter drops it midway. One line is still
  // sent, because the flag is looked at after a line.
  call.door.Call.LinkUp = false;
  ShowFileAs(call.door, "F.ANS", kModeAnsi);
  EXPECT_EQ(call.CallerReceived(), "first\r\n");
  EXPECT_EQ(call.Row(1), "first");
  // The drawing pass must stop where the sending pass did, or the console would show text the
  // caller never got.
  EXPECT_EQ(call.Row(2), "");
}

// A 50 MB file reaches the caller whole, while the door's memory stays far
// below the file's size.
TEST_F(DisplayFiles, FiftyMegabyteFileInBoundedMemory) {
  // Each line is 79 bytes, so the block ends a little over 1 MB, after 13274 lines. Its line ends
  // are CR LF, which pass unchanged, so what arrives can be compared byte for byte with the block
  // repeated 50 times.
  std::string block;
  for (int i = 0; block.size() < (1u << 20); ++i)
    block += "\x1b[1;3" + std::to_string(i % 8) + "m" + std::string(70, static_cast<char>(0xB0 + i % 3)) + "\r\n";
  constexpr int kBlocks = 50;
  {
    std::FILE* f = std::fopen("HUGE.ANS", "wb");
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < kBlocks; ++i) std::fwrite(block.data(), 1, block.size(), f);
    std::fclose(f);
  }
  DoorHarness call;
  call.StartRemote(kModeAnsi);
  call.CallerReceived();
  // The caller checks each byte against the file as it comes.
  std::atomic<bool> done{false};
  std::size_t received = 0, wrong = 0;
  // Somebody has to read while the file is being sent, since the connection cannot hold 50 MB.
  std::thread caller([&] {
    std::vector<char> buf(1 << 16);
    // Runs until the sender is done and the whole size has come. The 50 ms limit on poll lets it
    // notice `done` when bytes are lacking, so a short delivery fails the count below and does not
    // hang the test.
    while (!done || received < block.size() * kBlocks) {
      pollfd p{call.CallerFd(), POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) {
        if (done) break;
        continue;
      }
      const ssize_t n = read(call.CallerFd(), buf.data(), buf.size());
      for (ssize_t i = 0; i < n; ++i, ++received)
        if (buf[static_cast<std::size_t>(i)] != block[received % block.size()]) ++wrong;
    }
  });
  rusage before{}, after{};
  // Measured after the block and the read buffer's thread are set up, so the figures differ by
  // what showing the file adds to the peak.
  getrusage(RUSAGE_SELF, &before);
  // On the real clock a busy machine that keeps the caller from reading
  // for a moment is not taken for a stalled line.
  ClockSetSource(nullptr);
  ShowFileAs(call.door, "HUGE.ANS", kModeAnsi);
  // The harness clock is put back as soon as the file is shown, since the door goes on living
  // after this.
  ClockSetSource(&call.clock);
  getrusage(RUSAGE_SELF, &after);
  done = true;
  // received and wrong are plain variables written by the thread; they may be read here just
  // because join comes first.
  caller.join();
  EXPECT_EQ(received, block.size() * kBlocks);
  EXPECT_EQ(wrong, 0u);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 * 1024) << "kilobytes";
  std::remove("HUGE.ANS");
}

// A menu file and the prompt after it reach the caller in one write.
TEST_F(DisplayFiles, ShortFileAndWhatFollowsLeaveInOneWrite) {
  // The 2000 glyphs are far more than one 255-byte line, so a write for each line would show up in
  // the count.
  const std::string menu = "\x1b[1;33mMenu\r\n" + std::string(2000, '\xDB') + "\r\n";
  Write("OYEZMENU.ANS", menu);
  DoorHarness call;
  call.StartRemote(kModeAnsi);
  call.CallerReceived();
  // Writes made by the start are left out by counting from here.
  const unsigned long calls = call.line.WriteCalls();
  ShowDisplayFile(call.door, "OYEZMENU");
  AnsiWriteLn(call.door, "Your Command: ", 0);
  // Sends what is still held back. The file and the prompt must both have been waiting until now
  // for the difference to be 1.
  call.door.line.SendPending();
  EXPECT_EQ(call.line.WriteCalls() - calls, 1u);
  EXPECT_EQ(call.CallerReceived(), menu + "Your Command: ");
}

}  // namespace
