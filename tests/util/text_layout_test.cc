/*
 * Pins the helpers that repeat, centre and pad text and that turn pipe codes into ANSI sequences
 * or remove them. Results are bounded at 255 characters, and many cases sit on that bound. The
 * pipe code tests also fix the order of work: codes are handled by number and not by their place
 * in the text, so a cut or a removal made for one code changes what a later one finds.
 */
#include "util/text_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kEsc = "\x1b";

TEST(Replicate, RepeatsAndKeepsTheFirst255) {
  const std::string box = "\xc4";  // CP437 single horizontal line
  // A count of zero or less and an empty piece both give empty text.
  struct Case { std::string piece; int count; std::string expected; } cases[] = {
      {box, 78, std::string(78, '\xc4')},
      {"x", 300, std::string(255, 'x')},
      {"ab", 0, ""},
      {"ab", -5, ""},
      {"", 10, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Replicate(c.piece, c.count).str(), c.expected) << c.count;

  std::string line;
  for (int i = 0; i < 39; ++i) line += "-*";
  EXPECT_EQ(Replicate("-*", 39).str(), line);
  EXPECT_EQ(line.size(), 78u);

  // A piece that does not fit whole at the end is cut inside.
  const std::string cut = Replicate("abc", 100).str();
  // Three goes into 255 exactly 85 times, so the last piece here is still whole.
  EXPECT_EQ(cut.size(), 255u);
  EXPECT_EQ(cut.substr(252), "abc");
  // 63 pieces of four fill 252 places, which leaves three and drops the d.
  EXPECT_EQ(Replicate("abcd", 100).str().substr(252), "abc");
}

TEST(CenterText, BlanksInFrontOnly) {
  // Half of the free width goes in front, rounded down: 17 and 18 characters in 80 both get 31
  // blanks. Text that fills or exceeds the width gets none, and neither does a negative width.
  struct Case { std::string text; int width; std::size_t blanks; } cases[] = {
      {"Goodbye!", 80, 36},
      {std::string(17, 'a'), 80, 31},
      {std::string(18, 'a'), 80, 31},
      {std::string(80, 'a'), 80, 0},
      {std::string(90, 'a'), 80, 0},
      {"abc", -10, 0},
      {"abcd", 7, 1},  // (7 - 4) / 2, truncated
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CenterText(c.text, c.width).str(), std::string(c.blanks, ' ') + c.text) << c.text;
  }
}

TEST(CenterText, ResultIsCutTo255) {
  const std::string text(200, 'a');
  const Text centred = CenterText(text, 400);  // 100 blanks would go in front
  // 100 blanks and 200 letters make 300, so the cut takes the last 45 letters.
  EXPECT_EQ(centred.str(), std::string(100, ' ') + std::string(155, 'a'));
}

TEST(PadRight, BlanksBehindUpToTheWidth) {
  EXPECT_EQ(PadRight("abc", 2).str(), "abc");
  EXPECT_EQ(PadRight("abc", 3).str(), "abc");
  EXPECT_EQ(PadRight("abc", 6).str(), "abc   ");
  EXPECT_EQ(PadRight("", 4).str(), "    ");
  // The bound holds for the padding too, whatever width is asked for.
  EXPECT_EQ(PadRight("abc", 300).size(), 255u);
}

TEST(PipeCodes, EveryCodeHasItsSequence) {
  const char* expected[] = {
      "[0;34m", "[0;32m", "[0;36m", "[0;31m", "[0;35m", "[0;33m", "[0m", "[0;1;30m",
      "[0;1;34m", "[0;1;32m", "[0;1;36m", "[0;1;31m", "[0;1;35m", "[0;1;33m", "[0;1m",
  };
  for (int n = 1; n <= 15; ++n) {
    EXPECT_EQ(PipeCodeAnsi(n), kEsc + expected[n - 1]) << n;
    // A code has two digits, so numbers below ten need the zero: 5 becomes |05.
    const std::string code = std::string("|") + (n < 10 ? "0" : "") + std::to_string(n);
    EXPECT_EQ(PipeToAnsi("<" + code + ">").str(), "<" + kEsc + expected[n - 1] + ">") << code;
    EXPECT_EQ(StripPipeCodes("<" + code + ">").str(), "<>") << code;
  }
  // Numbers on either side of 1 to 15 give empty text.
  EXPECT_EQ(PipeCodeAnsi(0), "");
  EXPECT_EQ(PipeCodeAnsi(16), "");
}

TEST(PipeToAnsi, ReplacesCodesAndLeavesNonCodes) {
  // A bar followed by one digit, by a letter or by a number outside the table stays as it is. In
  // "||01|" the first bar stays and the second one starts the code.
  struct Case { std::string text, expected; } cases[] = {
      {"|04Red|07", kEsc + "[0;31mRed" + kEsc + "[0m"},
      {"|15white", kEsc + "[0;1mwhite"},
      {"|1|16|00", "|1|16|00"},
      {"|99|0a|||", "|99|0a|||"},
      {"||01|", "|" + kEsc + "[0;34m|"},
      {"|01|01", kEsc + "[0;34m" + kEsc + "[0;34m"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PipeToAnsi(c.text).str(), c.expected) << c.text;
}

TEST(PipeToAnsi, GrowingTextIsCutAt255AndCodesInTheCutPartAreLost) {
  // 250 characters with three codes: |01 near the start, |15 at the end.
  std::string text = "|01" + std::string(120, 'a') + "|08" + std::string(121, 'b') + "|15";
  ASSERT_EQ(text.size(), 250u);
  const Text out = PipeToAnsi(text);
  const std::string blue = kEsc + "[0;34m", grey = kEsc + "[0;1;30m";
  // The parts before the last sequence make 7 + 120 + 9 + 121 = 257, so the cut at 255 already
  // takes two of the b's, and |15 is gone before its turn comes.
  const std::string full = blue + std::string(120, 'a') + grey + std::string(121, 'b') + kEsc + "[0;1m";
  EXPECT_EQ(out.size(), 255u);
  EXPECT_EQ(out.str(), full.substr(0, 255));
  EXPECT_EQ(out.str().find('|'), std::string::npos);
}

TEST(PipeToAnsi, ACodeCutInHalfByTheBoundStaysText) {
  // After |01 grows by 4, the |02 at the very end loses its last digit.
  const std::string text = "|01" + std::string(249, 'a') + "|02";
  ASSERT_EQ(text.size(), 255u);
  const std::string expected = kEsc + "[0;34m" + std::string(249, 'a');
  EXPECT_EQ(PipeToAnsi(text).str(), CutText(expected + "|02"));
  EXPECT_EQ(PipeToAnsi(text).size(), 255u);
}

TEST(StripPipeCodes, RemovesCodesInTableOrder) {
  struct Case { std::string text, expected; } cases[] = {
      {"|10Hi|10 there", "Hi there"},
      {"|0|151", "|01"},     // the joined |01 comes after code 1 was done
      {"|1|011", ""},        // removing |01 joins |11, still to come
      {"|1|16|00", "|1|16|00"},
      {"plain", "plain"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(StripPipeCodes(c.text).str(), c.expected) << c.text;
}

TEST(StripPipeCodes, LongInputIsTakenAsItsFirst255) {
  const std::string text = std::string(254, 'a') + "|01";
  // The input is cut before codes are looked for: of 257 characters the first 255 end in a lone
  // bar, which is no code and stays.
  EXPECT_EQ(StripPipeCodes(text).str(), std::string(254, 'a') + "|");
}

}  // namespace
