// Colour, clear-screen and cursor codes for both screens.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "door/info/door_info.h"

// Each answers its result code (kResultNotStarted before the door starts).
// A plain caller is sent no colour or cursor codes: SetColor and DoorGotoXY
// answer kResultWrongMode for one.
std::uint8_t SetColor(DoorInfo& door, std::uint8_t attr);
std::uint8_t SetBackground(DoorInfo& door, std::uint8_t colour);
void ClearScreen(DoorInfo& door);
std::uint8_t DoorGotoXY(DoorInfo& door, std::uint8_t x, std::uint8_t y);

// A text in a colour: SetColor, then DoorWrite. Screens are written as runs
// of such pieces.
struct ColourPiece {
  std::uint8_t colour;
  std::string text;
};
void WriteInColour(DoorInfo& door, std::uint8_t colour, const std::string& text);
void WritePieces(DoorInfo& door, std::initializer_list<ColourPiece> pieces);
