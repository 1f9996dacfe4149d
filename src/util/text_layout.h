// Laying out bounded strings: repetition, centring, filling, pipe colour
// codes. Every result keeps at most its first 255 bytes.
#pragma once

#include <string>

#include "util/bounded_text.h"

Text Replicate(const std::string& piece, int count);
Text CenterText(const std::string& text, int width);
Text PadRight(const std::string& text, int width);
Text PipeToAnsi(const std::string& text);
Text StripPipeCodes(const std::string& text);

// A key turned to a capital: only a to z change.
inline char UpperKey(char key) { return key >= 'a' && key <= 'z' ? static_cast<char>(key - 32) : key; }

// The ANSI sequence of pipe code n (1..15): "ESC[0;34m" for 1 and so on.
const std::string& PipeCodeAnsi(int n);
