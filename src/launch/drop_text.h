// A drop file's bytes as numbered text fields, and the numbers in them.
//
// Lines end at CR LF, LF or CR alone; a Ctrl-Z ends the text; a last line
// without its end counts. Every field loses its control bytes (below 32,
// and 127) and the blanks around it, and keeps at most kMaxDropField bytes:
// whatever a file holds, a field is printable text of bounded length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::size_t kMaxDropField = 255;

class DropText {
 public:
  explicit DropText(const std::string& bytes);

  // Line n (from 1); "" past the end of the file.
  const std::string& Line(int n) const;
  int LineCount() const { return static_cast<int>(lines_.size()); }

 private:
  std::vector<std::string> lines_;
};

// One field's text as a drop file's field is cleaned: control bytes (line
// ends among them) dropped, the blanks around it cut, at most
// kMaxDropField bytes. For names the sysop gives on the command line.
std::string CleanField(const std::string& text);

// The text's unsigned decimal number when it is nothing but digits and fits
// max; -1 otherwise (blank included).
std::int64_t CleanNumber(const std::string& text, std::int64_t max = INT32_MAX);

// The digits the text begins with ("38400 BAUD,N,8,1" is 38400, "3600.5" is
// 3600), capped at INT32_MAX; -1 when it does not begin with a digit.
std::int64_t LeadingNumber(const std::string& text);

// The text with a-z made A-Z; every other byte as it is.
std::string UpperLetters(std::string text);

// True when a and b are the same text, letters A-Z and a-z alike.
bool SameTextIgnoringCase(const std::string& a, const std::string& b);

// A name as a BBS splits it: the first name before the first blank, the
// last name everything after the blanks that follow it.
void SplitName(const std::string& name, std::string& first, std::string& last);
