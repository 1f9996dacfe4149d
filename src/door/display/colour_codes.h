// Colour, clear-screen and cursor codes for both screens.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "door/info/door.h"

// A plain caller is sent no colour or cursor codes: SetColor and DoorGotoXY
// leave DoorResult at kResultWrongMode for one.
void SetColor(Door& door, std::uint8_t attr);
void SetForeground(Door& door, std::uint8_t colour);
void SetBackground(Door& door, std::uint8_t colour);
void ClearScreen(Door& door);
void DoorGotoXY(Door& door, std::uint8_t x, std::uint8_t y);

// A text in a colour: SetColor, then DoorWrite. Screens are written as runs
// of such pieces.
struct ColourPiece {
  std::uint8_t colour;
  std::string text;
};
void WriteInColour(Door& door, std::uint8_t colour, const std::string& text);
void WritePieces(Door& door, std::initializer_list<ColourPiece> pieces);

// Old form, forwarding to the process door; goes when every caller is handed the door.
void SetColor(std::uint8_t attr);
void SetForeground(std::uint8_t colour);
void SetBackground(std::uint8_t colour);
void ClearScreen();
void DoorGotoXY(std::uint8_t x, std::uint8_t y);
void WriteInColour(std::uint8_t colour, const std::string& text);
void WritePieces(std::initializer_list<ColourPiece> pieces);
