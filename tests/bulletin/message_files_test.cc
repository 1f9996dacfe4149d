// The three message files made from a draft, byte for byte.
//
// The golden files under golden/ were written once by this program (run it
// with OYEZ_WRITE_GOLDEN=1) and then read by eye in a hex dump, line by
// line against the layout of each file: the counts of every rule run and
// its colour code, the blanks before each centred line, the pipe codes
// turned into colour codes (ANSI form) or dropped (the other two), the alias
// only in the display forms, the credit fields, the CR LF ends and the
// missing last line end of the display forms. Since then they are compared
// whole. The checks after them state the same facts on their own, so that
// a golden file regenerated with a fault in it does not pass unnoticed.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bulletin/message_files.h"
#include "util/credits.h"
#include "support/whole_file.h"

namespace {

const std::string kRed = "\x1b[0;1;31m";
const std::string kWhiteDefault = "\x1b[0;37;1m";
const std::string k78(78, 'x');
const std::string kPipeAnd20 = "|12" + std::string(20, 'a');

MessageDraft Draft(std::vector<std::string> lines, const std::string& code, int border, bool centre) {
  MessageDraft d;
  for (const std::string& line : lines) d.Lines[d.LineTotal++] = line;
  d.ColourCode = code;
  d.Border = static_cast<std::uint8_t>(border);
  d.Centre = centre;
  return d;
}

const MessageSignature kJohn{"John Smith", "John Smith", "Quietly Murmurs", "09:05a", "03-07-1994"};

MessageDraft HelloDraft() { return Draft({"Hello"}, kRed, 1, false); }

// Single border, centred, every kind of line, signed with an alias.
MessageDraft CentredDraft() {
  MessageDraft d = Draft({"Hello", k78, "|12Hi", kPipeAnd20, "|04Red |15white"}, kWhiteDefault, 2, true);
  d.UseAlias = true;
  d.Alias = "Sir Galahad";
  return d;
}
const MessageSignature kAliased{"John Smith", "Sir Galahad", "Suddenly Spurts", "12:30p", "12-31-1999"};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
    lines.push_back(text.substr(from, at - from));
  lines.push_back(text.substr(from));
  return lines;
}

std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

int CountOf(const std::string& text, char c) {
  int n = 0;
  for (char x : text) n += x == c;
  return n;
}

// The text of a line with its ESC [ ... codes taken out.
std::string WithoutCodes(const std::string& line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\x1b') {
      out += line[i];
      continue;
    }
    i += 2;  // ESC [
    while (i < line.size() && !std::isalpha(static_cast<unsigned char>(line[i]))) ++i;
  }
  return out;
}

std::filesystem::path GoldenDir() { return std::filesystem::path(__FILE__).parent_path() / "golden"; }

TEST(MessageFiles, MatchTheGoldenFilesWhole) {
  struct Case {
    const char* name;
    MessageDraft draft;
    MessageSignature sign;
  } cases[] = {{"hello", HelloDraft(), kJohn}, {"centred", CentredDraft(), kAliased}};
  const bool write = std::getenv("OYEZ_WRITE_GOLDEN") != nullptr;
  for (const Case& c : cases) {
    const std::pair<const char*, std::string> files[] = {
        {".DAT", RecordFileText(c.draft, c.sign)},
        {".ANS", AnsiFileText(c.draft, c.sign)},
        {".ASC", PlainFileText(c.draft, c.sign)}};
    for (const auto& [ext, bytes] : files) {
      const std::filesystem::path golden = GoldenDir() / (std::string(c.name) + ext);
      if (write) std::ofstream(golden, std::ios::binary) << bytes;
      ASSERT_TRUE(std::filesystem::exists(golden)) << golden;
      EXPECT_EQ(bytes, ReadWhole(golden)) << golden;
    }
  }
}

TEST(MessageFiles, HelloMessage) {
  EXPECT_EQ(RecordFileText(HelloDraft(), kJohn), "John Smith Quietly Murmurs\r\n\r\nHello\r\n");
  const std::vector<std::string> ans = Lines(AnsiFileText(HelloDraft(), kJohn));
  ASSERT_EQ(ans.size(), 14u);
  EXPECT_EQ(ans[7], kRed + "Hello");
  EXPECT_EQ(ans[5], "\x1b[0;1mJohn Smith \x1b[0mQuietly Murmurs\x1b[0;1m...");
  const std::vector<std::string> asc = Lines(PlainFileText(HelloDraft(), kJohn));
  ASSERT_EQ(asc.size(), 7u);
  EXPECT_EQ(asc[3], "Hello");
  EXPECT_EQ(asc[1], std::string(80, '\xCD') + "John Smith Quietly Murmurs...");
}

TEST(MessageFiles, CentringFillOfEachFile) {
  const MessageDraft d = CentredDraft();
  const std::vector<std::string> dat = Lines(RecordFileText(d, kAliased));
  const std::vector<std::string> ans = Lines(AnsiFileText(d, kAliased));
  const std::vector<std::string> asc = Lines(PlainFileText(d, kAliased));
  const std::vector<std::string> log = LogCopyLines(d);
  struct Case {
    int line;
    std::string dat, ans, asc, log;
  } cases[] = {
      {0, Blanks(37) + "Hello", Blanks(37) + kWhiteDefault + "Hello", Blanks(38) + "Hello", Blanks(38) + "Hello"},
      {1, k78, kWhiteDefault + k78, " " + k78, " " + k78},
      {2, Blanks(38) + "Hi", Blanks(34) + kWhiteDefault + kRed + "Hi", Blanks(39) + "Hi", Blanks(38) + "Hi"},
      // Centred on the plain line, the ANSI line (codes counted) and the
      // typed line (codes counted) respectively.
      {3, Blanks(29) + std::string(20, 'a'), Blanks(25) + kWhiteDefault + kRed + std::string(20, 'a'),
       Blanks(30) + std::string(20, 'a'), Blanks(29) + std::string(20, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(dat[2 + c.line], c.dat);
    EXPECT_EQ(ans[7 + c.line], c.ans);
    EXPECT_EQ(asc[3 + c.line], c.asc);
    EXPECT_EQ(log[c.line], c.log);
  }
}

TEST(MessageFiles, UncentredLinesGetNoBlanks) {
  MessageDraft d = CentredDraft();
  d.Centre = false;
  EXPECT_EQ(Lines(RecordFileText(d, kAliased))[2], "Hello");
  EXPECT_EQ(Lines(AnsiFileText(d, kAliased))[9], kWhiteDefault + kRed + "Hi");
  EXPECT_EQ(Lines(PlainFileText(d, kAliased))[6], std::string(20, 'a'));
  EXPECT_EQ(LogCopyLines(d)[4], "Red white");
}

TEST(MessageFiles, BorderChangesOnlyTheAnsiRules) {
  MessageDraft d = HelloDraft();
  const std::string double_ans = AnsiFileText(d, kJohn), double_asc = PlainFileText(d, kJohn);
  d.Border = 2;
  const std::string single_ans = AnsiFileText(d, kJohn);
  EXPECT_EQ(CountOf(double_ans, '\xC4'), 0);
  EXPECT_EQ(CountOf(single_ans, '\xCD'), 0);
  // Top, header and footer rules of 79, and 2 + 55 + 2 on the time line.
  EXPECT_EQ(CountOf(double_ans, '\xCD'), 3 * 79 + 59);
  EXPECT_EQ(CountOf(single_ans, '\xC4'), 3 * 79 + 59);
  EXPECT_EQ(PlainFileText(d, kJohn), double_asc);
  for (int line : {2, 4, 9}) EXPECT_EQ(WithoutCodes(Lines(single_ans)[line]), std::string(79, '\xC4'));
}

TEST(MessageFiles, AliasOnlyInTheDisplayForms) {
  const MessageDraft d = CentredDraft();
  EXPECT_EQ(Lines(RecordFileText(d, kAliased))[0], "John Smith Suddenly Spurts");
  EXPECT_EQ(AnsiFileText(d, kAliased).find("John Smith"), std::string::npos);
  EXPECT_NE(AnsiFileText(d, kAliased).find("Sir Galahad"), std::string::npos);
  EXPECT_EQ(PlainFileText(d, kAliased).find("John Smith"), std::string::npos);
  EXPECT_NE(PlainFileText(d, kAliased).find("Sir Galahad"), std::string::npos);
}

TEST(MessageFiles, DisplayFormsEndWithoutLineEnd) {
  const std::string ans = AnsiFileText(HelloDraft(), kJohn);
  const std::string asc = PlainFileText(HelloDraft(), kJohn);
  EXPECT_EQ(ans.substr(ans.size() - 1 - kWhiteDefault.size()), "\x01" + kWhiteDefault);
  EXPECT_EQ(asc.back(), '\x01');
  EXPECT_EQ(Lines(asc).back(), Blanks(25) + "Press [EnTEr] to Continue: \x01");
  EXPECT_EQ(WithoutCodes(Lines(ans).back()), Blanks(25) + "Press [EnTEr] to Continue: \x01");
}

TEST(MessageFiles, CreditBarAndTimeLine) {
  const std::vector<std::string> ans = Lines(AnsiFileText(HelloDraft(), kJohn));
  const std::string bar = "\xDD ";
  EXPECT_EQ(WithoutCodes(ans[10]), bar + "Crierwall \xDD" + bar + kCreditPart1 + " \xDD" + bar + kCreditPart2 + " \xDD");
  // A code wherever the colour changes: capital, other, capital ...
  const std::string first_field = "\x1b[9C\x1b[0;1;47m\xDD C\x1b[0;30;47mrierwall \x1b[0;1;30m\xDD";
  EXPECT_EQ(ans[10].substr(0, first_field.size()), first_field);
  const std::string tl = WithoutCodes(ans[11]);
  EXPECT_EQ(tl, "\xCD\xCD\xFA" "09:05a\xFA" + std::string(55, '\xCD') + "\xFA" "03-07-1994\xFA\xCD\xCD");
  const std::vector<std::string> asc = Lines(PlainFileText(HelloDraft(), kJohn));
  EXPECT_EQ(asc[0], std::string(80, '\xCD') + Blanks(16) + "C R I E R W A L L v1.02");
  EXPECT_EQ(asc[5], "\xCD\xCD\xFA" "09:05a\xFA" + std::string(56, '\xCD') + "\xFA" "03-07-1994\xFA\xCD\xCD");
}

}  // namespace
