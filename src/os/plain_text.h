// Small texts of the platform layer: numbers in fixed widths, the reason for
// an error number, a line safe for standard error.
#pragma once

#include <cstdint>
#include <string>

// As printf's "%0*ld": at least width characters, zeros after the sign.
std::string ZeroPaddedDecimal(long value, int width);

// As printf's "%0*x": lower-case hexadecimal, at least width digits.
std::string ZeroPaddedHex(std::uint32_t value, int width);

// The leading decimal number of text (optional '-' first) and where it ends;
// no digits give 0 and end == text. Saturates instead of overflowing.
long LeadingDecimal(const char* text, const char** end);

// strerror's text (the door never chooses a locale: the system's English
// reason), and the door's own for what it refuses in its directory.
std::string SystemErrorText(int error);

// Text for one line of standard error: every control byte (below 32, and
// 127) shown as \xNN, so that a name with an ESC in it cannot drive the
// terminal that shows the line.
std::string ShownText(const std::string& text);

// The door's line to the sysop on standard error: "oyez: " and the text as
// ShownText shows it.
void TellOnStderr(const std::string& text);

// Bytes below 32 and 127: never kept from text that the BBS supplies, and
// escaped where a line shows one.
inline bool IsControlByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 32 || b == 127;
}

// A..Z made small, every other byte as it is: tolower in the C locale,
// without the C library's case tables.
inline char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// The same for each byte of a text.
inline std::string LowerAsciiText(std::string text) {
  for (char& c : text) c = LowerAscii(c);
  return text;
}
// Whether two names are the same without regard to the case of A..Z, as
// the C locale's strcasecmp finds them (other bytes compare as they are).
inline bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// A word from the kernel's random source; when that cannot be read, one
// made from the clock, so that names built from it still differ.
std::uint32_t RandomWord();
