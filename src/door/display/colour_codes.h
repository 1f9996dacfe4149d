// Colour, clear-screen and cursor codes for both screens.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

void SetColor(std::uint8_t attr);
void SetForeground(std::uint8_t colour);
void SetBackground(std::uint8_t colour);
void ClearScreen();
void DoorGotoXY(std::uint8_t x, std::uint8_t y);

// A text in a colour: SetColor, then DoorWrite. Screens are written as runs
// of such pieces.
struct ColourPiece {
  std::uint8_t colour;
  std::string text;
};
void WriteInColour(std::uint8_t colour, const std::string& text);
void WritePieces(std::initializer_list<ColourPiece> pieces);
