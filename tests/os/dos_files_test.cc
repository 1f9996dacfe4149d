#include "os/dos_files.h"

#include <gtest/gtest.h>
#include <strings.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "os/plain_text.h"
#include "support/temp_dir.h"

namespace {

std::string AllBytes() {
  std::string bytes;
  for (int c = 0; c < 256; ++c) bytes.push_back(static_cast<char>(c));
  return bytes;
}

std::string ReadAll(DosReader& reader) {
  std::string out;
  for (int c = DosReadByte(reader); c >= 0; c = DosReadByte(reader)) out.push_back(static_cast<char>(c));
  return out;
}

// As strcasecmp in the C locale: only A..Z fold, CP437's own capitals do
// not, and a name is never the same as a longer or shorter one.
TEST(SameIgnoringCase, FoldsOnlyAsciiLetters) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } const cases[] = {
      {"OYEZ.DAT", "oyez.dat", true}, {"Oyez.dAt", "OYEZ.DAT", true}, {"", "", true},
      {"OYEZ.DAT", "OYEZ.DA", false}, {"OYEZ.DA", "OYEZ.DAT", false}, {"OYEZ.DAT", "OYEZ.DATA", false},
      {"@[`{", "@[`{", true},         {"@", "`", false},              {"[", "{", false},
      {"\x8E", "\x84", false},       {"\x8E", "\x8E", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameIgnoringCase(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(SameIgnoringCase(c.a, c.b), strcasecmp(c.a, c.b) == 0) << c.a << " / " << c.b;
  }
}

TEST(DosResolve, ExactNameThenCaseBlindMatchOfTheLastComponent) {
  TempDir dir;
  dir.Write("OYEZ.LOG", "x");
  dir.Write("oyezmenu.ans", "x");
  dir.Write("OyezHelp.Asc", "x");
  std::filesystem::create_directory(dir.path() + "OYEZ.DAT");
  std::filesystem::create_directory(dir.path() + "oyez.ans");
  dir.Write("Oyez.Ans", "x");

  struct Case { std::string asked, found; } cases[] = {
      {"OYEZ.LOG", "OYEZ.LOG"},
      {"OYEZMENU.ANS", "oyezmenu.ans"},
      {"OYEZHELP.ASC", "OyezHelp.Asc"},
      {"oyez.log", "OYEZ.LOG"},
      {"OYEZ.ANS", "Oyez.Ans"},     // the directory of the same name is passed over
      {"OYEZ.DAT", "OYEZ.DAT"},     // only a directory: nothing to find, name kept
      {"OYEZ.ASC", "OYEZ.ASC"},     // absent: name kept, the open will fail
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosResolve(dir.path() + c.asked), dir.path() + c.found) << c.asked;
  }
}

TEST(DosResolve, DirectoryPartIsUsedAsGiven) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() + "node1");
  dir.Write("node1/dorinfo1.def", "x");
  EXPECT_EQ(DosResolve(dir.path() + "node1/DORINFO1.DEF"), dir.path() + "node1/dorinfo1.def");
  EXPECT_EQ(DosResolve(dir.path() + "NODE1/DORINFO1.DEF"), dir.path() + "NODE1/DORINFO1.DEF");
  EXPECT_EQ(DosResolve(""), "");
  EXPECT_EQ(DosResolve(dir.path()), dir.path());
}

TEST(DosResolve, SeveralMatchesGiveTheSameChoiceEveryTime) {
  TempDir dir;
  dir.Write("oyez.ans", "small");
  dir.Write("Oyez.ans", "mixed");
  EXPECT_EQ(DosResolve(dir.path() + "OYEZ.ANS"), dir.path() + "Oyez.ans");
}

TEST(DosFileOpens, OnlyRegularFilesThatOpenForReading) {
  TempDir dir;
  dir.Write("EMPTY.TXT", "");
  dir.Write("lower.txt", "x");
  const std::string read_only = dir.Write("RO.TXT", "x");
  chmod(read_only.c_str(), 0444);
  std::filesystem::create_directory(dir.path() + "SUBDIR");
  const std::string fifo = dir.path() + "FIFO";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  struct Case { std::string name; bool opens; } cases[] = {
      {dir.path() + "EMPTY.TXT", true},
      {dir.path() + "LOWER.TXT", true},
      {read_only, true},
      {dir.path() + "SUBDIR", false},
      {dir.path() + "FIFO", false},  // refused at once, no wait for a writer
      {dir.path() + "MISSING.TXT", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(DosFileOpens(c.name), c.opens) << c.name;
}

TEST(DosReader, HandsOutEveryByteUnchangedAcrossRefills) {
  TempDir dir;
  const std::string bytes = AllBytes() + "\r\n\x1a" + AllBytes();
  dir.Write("DATA.BIN", bytes);
  DosReader reader;
  ASSERT_TRUE(DosOpenRead(reader, dir.path() + "data.bin", 7));
  EXPECT_EQ(reader.size, static_cast<std::int64_t>(bytes.size()));
  EXPECT_EQ(ReadAll(reader), bytes);
  EXPECT_EQ(reader.read, static_cast<std::int64_t>(bytes.size()));
  EXPECT_EQ(DosReadByte(reader), -1);
  EXPECT_EQ(reader.error, "");
  DosClose(reader);
  EXPECT_EQ(reader.fd, -1);
}

// A short file asked for with a large buffer gets a page of room, not the
// whole buffer zeroed; bytes added after the open are read all the same.
TEST(DosReader, ShortFileGetsAPageOfRoomAndStillReadsWhatGrows) {
  TempDir dir;
  const std::string path = dir.Write("SHORT.ANS", "short");
  DosReader reader;
  ASSERT_TRUE(DosOpenRead(reader, path, 128 * 1024));
  EXPECT_LE(reader.buffer.size(), 4096u);
  const std::string more(10000, 'm');
  dir.Write("SHORT.ANS", "short" + more);
  EXPECT_EQ(ReadAll(reader), "short" + more);
  DosClose(reader);
}

TEST(DosReader, ReopeningStartsAfresh) {
  TempDir dir;
  dir.Write("A", "first");
  dir.Write("B", "second");
  DosReader reader;
  ASSERT_TRUE(DosOpenRead(reader, dir.path() + "A", 2));
  EXPECT_EQ(DosReadByte(reader), 'f');
  ASSERT_TRUE(DosOpenRead(reader, dir.path() + "B", 2));
  EXPECT_EQ(ReadAll(reader), "second");
  EXPECT_EQ(reader.read, 6);
  DosClose(reader);
}

// Rewound, a file hands out every byte again: from the buffer while it
// still holds the file's first bytes, else read again from the start.
TEST(DosReader, RewindHandsOutEveryByteAgain) {
  TempDir dir;
  const std::string bytes = AllBytes();
  dir.Write("DATA.BIN", bytes);
  for (std::size_t buffer : {std::size_t{7}, bytes.size(), bytes.size() + 100}) {
    DosReader reader;
    ASSERT_TRUE(DosOpenRead(reader, dir.path() + "DATA.BIN", buffer));
    EXPECT_EQ(DosReadByte(reader), 0);
    ASSERT_TRUE(DosRewind(reader));
    EXPECT_EQ(ReadAll(reader), bytes) << "buffer " << buffer;
    ASSERT_TRUE(DosRewind(reader));
    EXPECT_EQ(reader.read, 0);
    EXPECT_EQ(ReadAll(reader), bytes) << "buffer " << buffer;
    DosClose(reader);
  }
  // A file the buffer holds whole is not read again.
  DosReader reader;
  ASSERT_TRUE(DosOpenRead(reader, dir.path() + "DATA.BIN", 1000));
  EXPECT_EQ(ReadAll(reader), bytes);
  dir.Write("DATA.BIN", std::string(bytes.size(), 'x'));
  ASSERT_TRUE(DosRewind(reader));
  EXPECT_EQ(ReadAll(reader), bytes);
  DosClose(reader);
}

// A seek hands out the bytes from there: inside the buffer, behind it and
// ahead of it; an offset past the size at opening is refused. Bytes
// changed in the buffer are not handed out again: they are read again.
TEST(DosReader, SeekHandsOutTheBytesFromThere) {
  TempDir dir;
  const std::string bytes = AllBytes();
  dir.Write("DATA.BIN", bytes);
  DosReader reader;
  ASSERT_TRUE(DosOpenRead(reader, dir.path() + "DATA.BIN", 16));
  for (std::int64_t at : {std::int64_t{200}, std::int64_t{3}, std::int64_t{9}, std::int64_t{256}, std::int64_t{0}}) {
    ASSERT_TRUE(DosSeek(reader, at)) << at;
    EXPECT_EQ(reader.read, at);
    EXPECT_EQ(ReadAll(reader), bytes.substr(static_cast<std::size_t>(at))) << at;
  }
  ASSERT_TRUE(DosSeek(reader, 5));
  EXPECT_EQ(DosReadByte(reader), 5);
  ASSERT_TRUE(DosSeek(reader, 12));  // the same buffer
  EXPECT_EQ(DosReadByte(reader), 12);
  EXPECT_FALSE(DosSeek(reader, 257));
  EXPECT_FALSE(DosSeek(reader, -1));
  const char* data = nullptr;
  ASSERT_TRUE(DosSeek(reader, 0));
  ASSERT_EQ(DosPeek(reader, &data), 16u);
  DosChangePeeked(reader)[3] = 'X';
  EXPECT_EQ(data[3], 'X');
  DosSkip(reader, 16);
  ASSERT_TRUE(DosSeek(reader, 2));
  EXPECT_EQ(ReadAll(reader), bytes.substr(2));
  DosClose(reader);
}

TEST(DosReader, OpenFailuresCarryTheSystemsReason) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() + "SUBDIR");
  DosReader reader;
  EXPECT_FALSE(DosOpenRead(reader, dir.path() + "MISSING"));
  EXPECT_EQ(reader.error, "No such file or directory");
  EXPECT_FALSE(DosOpenRead(reader, dir.path() + "SUBDIR"));
  EXPECT_EQ(reader.error, "Is a directory");
  EXPECT_EQ(reader.fd, -1);
  EXPECT_EQ(DosReadByte(reader), -1);
  EXPECT_NE(reader.error, "");
}

// Trying names in turn makes no reason for those that do not open; a file
// that opens and then fails to read still says why.
TEST(DosReader, TryingAFileThatDoesNotOpenMakesNoReason) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() + "SUBDIR");
  dir.Write("menu.asc", "abc");
  DosReader reader;
  for (const char* name : {"MISSING", "SUBDIR", ""}) {
    EXPECT_FALSE(DosTryOpenRead(reader, name[0] ? dir.path() + name : "", 100)) << name;
    EXPECT_EQ(reader.error, "") << name;
    EXPECT_EQ(reader.fd, -1) << name;
  }
  ASSERT_TRUE(DosTryOpenRead(reader, dir.path() + "MENU.ASC", 100));
  EXPECT_EQ(ReadAll(reader), "abc");
  DosClose(reader);
  ASSERT_TRUE(DosTryOpenRead(reader, "/proc/self/mem", 100));
  EXPECT_EQ(DosReadByte(reader), -1);
  EXPECT_NE(reader.error, "");
  DosClose(reader);
}

// A regular file whose every read fails: the process's own memory file,
// read at an address that is never mapped.
TEST(DosReader, ReadFailureIsNotTakenForTheEndOfTheFile) {
  DosReader reader;
  ASSERT_TRUE(DosOpenRead(reader, "/proc/self/mem"));
  EXPECT_EQ(DosReadByte(reader), -1);
  EXPECT_NE(reader.error, "");
  DosClose(reader);

  std::string out, error;
  EXPECT_FALSE(DosReadHead("/proc/self/mem", 10, out, error));
  EXPECT_NE(error, "");
}

TEST(DosReadHead, FirstBytesOfAFile) {
  TempDir dir;
  dir.Write("EXITINFO.BBS", AllBytes());
  struct Case { std::size_t count; std::string expected; } cases[] = {
      {0, ""},
      {10, AllBytes().substr(0, 10)},
      {256, AllBytes()},
      {2363, AllBytes()},  // a short file gives what it has
  };
  for (const Case& c : cases) {
    std::string out = "stale", error = "stale";
    EXPECT_TRUE(DosReadHead(dir.path() + "exitinfo.bbs", c.count, out, error)) << c.count;
    EXPECT_EQ(out, c.expected) << c.count;
    EXPECT_EQ(error, "") << c.count;
  }
  std::string out, error;
  EXPECT_FALSE(DosReadHead(dir.path() + "MISSING", 10, out, error));
  EXPECT_EQ(out, "");
  EXPECT_EQ(error, "No such file or directory");
}

}  // namespace
