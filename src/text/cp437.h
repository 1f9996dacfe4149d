// CP437 to Unicode.
#pragma once

#include <cstdint>
#include <string>

// The Unicode code point of a CP437 byte as a glyph (0..31 and 127 give the
// PC's graphic symbols, as the text screen shows them).
std::uint32_t Cp437Glyph(std::uint8_t byte);

// The UTF-8 form of a code point.
void AppendUtf8(std::string& out, std::uint32_t code_point);

// Bytes 128..255 as their characters in UTF-8; control bytes and ASCII pass
// unchanged. For a caller line whose terminal speaks UTF-8.
std::string Cp437ToUtf8Stream(const std::string& bytes);
