// ANSI and AVATAR text: sent raw to the caller, drawn on the local console
// the way the caller's terminal draws it.
#pragma once

#include <cstdint>
#include <string>

void AnsiWriteLn(const std::string& text, int line_ends);
void AvatarWriteLn(const std::string& text, int line_ends);
// The local side alone of a line the caller has been sent in that mode
// (0 plain, 1 ANSI, 2 AVATAR): drawn as the writers draw it, then the line
// ends.
void DrawLocally(std::uint8_t mode, const char* text, std::size_t size, int line_ends);
void ApplySgrCode(std::uint8_t code, std::uint8_t& fore, std::uint8_t& back);
void MoveCursor(std::uint8_t count, char direction);
