// Time and date texts, a file test, and the local cursor.
#pragma once

#include <cstdint>
#include <string>

#include "util/bounded_text.h"

class Console;

Text TimeString();   // 09:05a, 12:30a, 01:15p, 12:10p
Text DateString();   // 03-07-1994
Text WordText(std::uint16_t n);
bool FileExists(const std::string& name);
int VideoMode();
void HideCursor(Console& console);
void ShowCursor(Console& console);
