/*
 * Feeds literal byte strings to DropText and checks the lines it gives back, counted from 1. The
 * free helpers that read a number or split a name are then checked on their own. Bad input shows
 * up as -1, an empty string or a cut field.
 */
#include "launch/drop_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DropText, LineEndsOfEveryKindAndTheEndOfTheText) {
  const DropText text("one\r\ntwo\nthree\rfour\r\n\r\nsix\x1aseven\r\n");
  EXPECT_EQ(text.LineCount(), 6);
  EXPECT_EQ(text.Line(1), "one");
  EXPECT_EQ(text.Line(3), "three");
  EXPECT_EQ(text.Line(4), "four");
  EXPECT_EQ(text.Line(5), "");
  EXPECT_EQ(text.Line(6), "six") << "Ctrl-Z ends the text";
  EXPECT_EQ(text.Line(7), "") << "past the end";
  EXPECT_EQ(text.Line(0), "");
  EXPECT_EQ(DropText("last").LineCount(), 1);
  EXPECT_EQ(DropText("").LineCount(), 0);
}

TEST(DropText, FieldsArePrintableTrimmedAndBounded) {
  // The blanks are trimmed before the field is cut. Cut first, the three blanks would take up room
  // and the result would be three x's short of kMaxDropField.
  const std::string spaced = "   " + std::string(300, 'x') + "\r\n";
  const DropText text("  John \t Smith  \r\n\x1b[31mRed\x7f\r\n" + spaced + "\xb0\xdb\xff\r\n");
  EXPECT_EQ(text.Line(1), "John  Smith");
  EXPECT_EQ(text.Line(2), "[31mRed");
  EXPECT_EQ(text.Line(3), std::string(kMaxDropField, 'x')) << "blanks in front do not count";
  EXPECT_EQ(text.Line(4), "\xb0\xdb\xff") << "CP437 bytes stay";
}

TEST(DropText, Numbers) {
  EXPECT_EQ(CleanNumber("42"), 42);
  EXPECT_EQ(CleanNumber(""), -1);
  EXPECT_EQ(CleanNumber("4 2"), -1);
  EXPECT_EQ(CleanNumber("-1"), -1);
  // 65536 is one over the limit passed in and gives -1, while LeadingNumber below stops at
  // INT32_MAX for forty nines.
  EXPECT_EQ(CleanNumber("65536", 65535), -1);
  EXPECT_EQ(CleanNumber(std::string(40, '9')), -1);
  EXPECT_EQ(LeadingNumber("38400 BAUD,N,8,1"), 38400);
  EXPECT_EQ(LeadingNumber("3600.000000"), 3600);
  EXPECT_EQ(LeadingNumber("KB"), -1);
  EXPECT_EQ(LeadingNumber(std::string(40, '9')), INT32_MAX);
}

TEST(DropText, NamesSplitAtTheFirstBlank) {
  std::string first, last;
  SplitName("Mary Ann  Jones", first, last);
  EXPECT_EQ(first, "Mary");
  EXPECT_EQ(last, "Ann  Jones");
  SplitName("Nightowl", first, last);
  EXPECT_EQ(first, "Nightowl");
  EXPECT_EQ(last, "");
}

}  // namespace
