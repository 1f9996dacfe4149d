// ANSI and AVATAR text: sent raw to the caller, drawn on the local console
// the way the caller's terminal draws it.
#pragma once

#include <cstdint>
#include <string>

void AnsiWriteLn(const std::string& text, int line_ends);
void AvatarWriteLn(const std::string& text, int line_ends);
void ApplySgrCode(std::uint8_t code, std::uint8_t& fore, std::uint8_t& back);
void MoveCursor(std::uint8_t count, char direction);
