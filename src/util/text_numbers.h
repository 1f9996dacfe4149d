// The text and number conversions that the whole door uses: numbers as
// text and back, the BBS's text made safe, letter case.
#pragma once

#include <cstdint>
#include <string>

#include "os/plain_text.h"  // IsControlByte
#include "util/bounded_text.h"

std::string WithoutControlBytes(const std::string& text);

Text NumberText(std::int32_t n);
Text NumberText2(std::int32_t n);   // one-character results get a leading "0"
std::int32_t TextNumber(const std::string& text);  // 0 unless a clean number
Text LowerText(const std::string& text);
Text NameCase(const std::string& text);
