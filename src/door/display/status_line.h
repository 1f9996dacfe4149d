// The door unit's status line on the local console.
#pragma once

#include <cstdint>
#include <string>

#include "door/info/door_info.h"
#include "util/bounded_text.h"

void DrawStatusLine(DoorInfo& door);
void VideoWrite(DoorInfo& door, std::uint8_t col, std::uint8_t row, const std::string& text, std::uint8_t attr);
Text UpperText(const std::string& text);
