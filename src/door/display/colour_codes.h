// Colour, clear-screen and cursor codes for both screens.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "door/info/door.h"

void SetColor(std::uint8_t attr);
void SetColor(Door& door, std::uint8_t attr);
void SetForeground(std::uint8_t colour);
void SetForeground(Door& door, std::uint8_t colour);
void SetBackground(std::uint8_t colour);
void SetBackground(Door& door, std::uint8_t colour);
void ClearScreen();
void ClearScreen(Door& door);
void DoorGotoXY(std::uint8_t x, std::uint8_t y);
void DoorGotoXY(Door& door, std::uint8_t x, std::uint8_t y);

// A text in a colour: SetColor, then DoorWrite. Screens are written as runs
// of such pieces.
struct ColourPiece {
  std::uint8_t colour;
  std::string text;
};
void WriteInColour(std::uint8_t colour, const std::string& text);
void WriteInColour(Door& door, std::uint8_t colour, const std::string& text);
void WritePieces(std::initializer_list<ColourPiece> pieces);
void WritePieces(Door& door, std::initializer_list<ColourPiece> pieces);
