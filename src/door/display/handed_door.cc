// The door unit's operations on the door they are handed, while their
// bodies still work on the process's door.
#include "door/display/ansi_renderer.h"
#include "door/display/colour_codes.h"
#include "door/display/display_files.h"
#include "door/display/output_core.h"
#include "door/display/status_line.h"

#include "door/info/door.h"

void AnsiWriteLn(Door&, const std::string& text, int line_ends) {
  AnsiWriteLn(text, line_ends);
}

void AvatarWriteLn(Door&, const std::string& text, int line_ends) {
  AvatarWriteLn(text, line_ends);
}

void DrawLocally(Door&, std::uint8_t mode, const char* text, std::size_t size, int line_ends) {
  DrawLocally(mode, text, size, line_ends);
}

void MoveCursor(Door&, std::uint8_t count, char direction) {
  MoveCursor(count, direction);
}

void SetColor(Door&, std::uint8_t attr) {
  SetColor(attr);
}

void SetForeground(Door&, std::uint8_t colour) {
  SetForeground(colour);
}

void SetBackground(Door&, std::uint8_t colour) {
  SetBackground(colour);
}

void ClearScreen(Door&) {
  ClearScreen();
}

void DoorGotoXY(Door&, std::uint8_t x, std::uint8_t y) {
  DoorGotoXY(x, y);
}

void WriteInColour(Door&, std::uint8_t colour, const std::string& text) {
  WriteInColour(colour, text);
}

void WritePieces(Door&, std::initializer_list<ColourPiece> pieces) {
  WritePieces(pieces);
}

std::uint8_t ShowDisplayFile(Door&, const std::string& base_name) {
  ShowDisplayFile(base_name);
  return DoorInfo.DoorResult;
}

std::uint8_t ShowFile(Door&, const std::string& name) {
  ShowFile(name);
  return DoorInfo.DoorResult;
}

std::uint8_t ShowFileAs(Door&, const std::string& name, std::uint8_t mode) {
  ShowFileAs(name, mode);
  return DoorInfo.DoorResult;
}

std::uint8_t DoorGate(Door&) {
  DoorGate();
  return DoorInfo.DoorResult;
}

bool CallerOnline(Door&) {
  return CallerOnline();
}

void DoorWrite(Door&, const std::string& text) {
  DoorWrite(text);
}

void LocalWrite(Door&, const char* text, std::size_t size) {
  LocalWrite(text, size);
}

void SendToCaller(Door&, const char* bytes, std::size_t size) {
  SendToCaller(bytes, size);
}

void CountLineEnds(Door&, std::int64_t line_ends) {
  CountLineEnds(line_ends);
}

void DoorWriteLn(Door&, const std::string& text, int line_ends) {
  DoorWriteLn(text, line_ends);
}

void RemoteWriteLn(Door&, const std::string& text, int line_ends) {
  RemoteWriteLn(text, line_ends);
}

void EraseBack(Door&, int count) {
  EraseBack(count);
}

void Print(Door&, const std::string& text) {
  Print(text);
}

void PrintLn(Door&, const std::string& text) {
  PrintLn(text);
}

void PrintAnsiLn(Door&, const std::string& text) {
  PrintAnsiLn(text);
}

void DrawStatusLine(Door&) {
  DrawStatusLine();
}

void VideoWrite(Door&, std::uint8_t col, std::uint8_t row, const std::string& text, std::uint8_t attr) {
  VideoWrite(col, row, text, attr);
}
