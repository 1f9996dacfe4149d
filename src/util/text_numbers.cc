#include "util/text_numbers.h"

#include <climits>
#include <cstdint>

namespace {

bool IsSeparator(unsigned char c) {
  return (c >= 32 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) ||
         (c >= 123 && c <= 125);
}

// The value of c as a digit of base 10 or 16, or -1.
int DigitValue(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string WithoutControlBytes(const std::string& text) {
  std::string out;
  for (char c : text)
    if (!IsControlByte(c)) out += c;
  return out;
}

Text NumberText(std::int32_t n) { return Text(std::to_string(n)); }

Text NumberText2(std::int32_t n) {
  Text text = NumberText(n);
  return text.size() == 1 ? Text("0" + text) : text;
}

// Blanks in front, an optional sign, then decimal digits or "$" and
// hexadecimal digits, and nothing else; a value outside 32 bits is no number.
std::int32_t TextNumber(const std::string& text) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return 0;
  const bool negative = text[i] == '-';
  if (text[i] == '-' || text[i] == '+') ++i;
  const int base = i < text.size() && text[i] == '$' ? 16 : 10;
  if (base == 16) ++i;
  if (i == text.size()) return 0;
  const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT32_MIN) : INT32_MAX;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(text[i], base);
    if (digit < 0) return 0;
    value = value * base + digit;
    if (value > limit) return 0;
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

Text LowerText(const std::string& text) {
  std::string out = CutText(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return Text(std::move(out));
}

// Each letter that follows a separator, or starts the text, becomes a
// capital; every other letter is small.
Text NameCase(const std::string& text) {
  std::string out = LowerText(text);
  bool capital = true;
  for (char& c : out) {
    if (capital && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    capital = IsSeparator(static_cast<unsigned char>(c));
  }
  return Text(std::move(out));
}
