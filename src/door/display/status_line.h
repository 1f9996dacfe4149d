// The door unit's status line on the local console.
#pragma once

#include <cstdint>
#include <string>

#include "util/bounded_text.h"

void DrawStatusLine();
void VideoWrite(std::uint8_t col, std::uint8_t row, const std::string& text, std::uint8_t attr);
Text UpperText(const std::string& text);
