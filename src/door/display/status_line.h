// The door unit's status line on the local console.
#pragma once

#include <cstdint>
#include <string>

#include "door/info/door.h"
#include "util/bounded_text.h"

void DrawStatusLine(Door& door);
void VideoWrite(Door& door, std::uint8_t col, std::uint8_t row, const std::string& text, std::uint8_t attr);
Text UpperText(const std::string& text);
