// Colour, clear-screen and cursor codes for both screens.
#pragma once

#include <cstdint>

void SetColor(std::uint8_t attr);
void SetForeground(std::uint8_t colour);
void SetBackground(std::uint8_t colour);
void ClearScreen();
void DoorGotoXY(std::uint8_t x, std::uint8_t y);
