/*
 * Cuts a drop file's bytes into cleaned fields in one pass, and reads numbers and names out of
 * such fields. The constructor fills lines_, Line hands them out by number, and the helpers below
 * take them from there. CleanNumber and LeadingNumber do not trim again, so a blank in front makes
 * them give -1.
 */
#include "launch/drop_text.h"

#include <cstdint>

#include "util/text_numbers.h"

namespace {

constexpr char kCtrlZ = 26;

std::string Trimmed(const std::string& s) {
  const std::size_t first = s.find_first_not_of(' ');
  // With first at npos the substr below would throw, so an all-blank text has to leave here.
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

DropText::DropText(const std::string& bytes) {
  std::string field;
  bool open = false;  // a line has begun and not ended
  std::size_t length = 0;
  for (std::size_t i = 0; i < bytes.size() && bytes[i] != kCtrlZ; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      lines_.push_back(Trimmed(field));
      field.clear();
      open = false;
      length = 0;
      continue;
    }
    // Set before control bytes are dropped, so a last line of nothing else still counts, as an
    // empty field.
    open = true;
    if (IsControlByte(static_cast<char>(c))) continue;
    // Blanks in front do not count against the bound.
    if (length < kMaxDropField && (length > 0 || c != ' ')) {
      field.push_back(static_cast<char>(c));
      ++length;
    }
  }
  if (open) lines_.push_back(Trimmed(field));
}

std::string CleanField(const std::string& text) {
  std::string kept = Trimmed(WithoutControlBytes(text));
  // The cut can fall just after a blank, hence the second trim.
  return kept.size() > kMaxDropField ? Trimmed(kept.substr(0, kMaxDropField)) : kept;
}

const std::string& DropText::Line(int n) const {
  static const std::string kNone;
  if (n < 1 || n > LineCount()) return kNone;
  return lines_[static_cast<std::size_t>(n - 1)];
}

std::int64_t CleanNumber(const std::string& text, std::int64_t max) {
  if (text.empty() || text.size() > 19) return -1;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    // With the default max, value is at most 2147483647 before this step, so the product fits 64
    // bits.
    value = value * 10 + (c - '0');
    if (value > max) return -1;
  }
  return value;
}

std::int64_t LeadingNumber(const std::string& text) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return -1;
  std::int64_t value = 0;
  for (std::size_t i = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > INT32_MAX) return INT32_MAX;
  }
  return value;
}

std::string UpperLetters(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

bool SameTextIgnoringCase(const std::string& a, const std::string& b) { return UpperLetters(a) == UpperLetters(b); }

// Writes first before it reads name again, so the two must not be the same string.
void SplitName(const std::string& name, std::string& first, std::string& last) {
  const std::size_t blank = name.find(' ');
  first = name.substr(0, blank);
  last = blank == std::string::npos ? "" : Trimmed(name.substr(blank));
}
