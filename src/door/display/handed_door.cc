// The door unit's old forms: each works on the process's door.
#include "door/display/ansi_renderer.h"
#include "door/display/colour_codes.h"
#include "door/display/display_files.h"
#include "door/display/output_core.h"
#include "door/display/status_line.h"

#include "door/info/door.h"

// The wrappers here differ from the functions they call only by the missing first argument, so the
// overload with DoorInfo in front is chosen and none calls itself. A result code comes back
// unchanged.
std::uint8_t AnsiWriteLn(const std::string& text, int line_ends) { return AnsiWriteLn(DoorInfo, text, line_ends); }
std::uint8_t AvatarWriteLn(const std::string& text, int line_ends) { return AvatarWriteLn(DoorInfo, text, line_ends); }
void DrawLocally(std::uint8_t mode, const char* text, std::size_t size, int line_ends) { DrawLocally(DoorInfo, mode, text, size, line_ends); }
void MoveCursor(std::uint8_t count, char direction) { MoveCursor(DoorInfo, count, direction); }

void SetColor(std::uint8_t attr) { SetColor(DoorInfo, attr); }
void SetForeground(std::uint8_t colour) { SetForeground(DoorInfo, colour); }
void SetBackground(std::uint8_t colour) { SetBackground(DoorInfo, colour); }
void ClearScreen() { ClearScreen(DoorInfo); }
void DoorGotoXY(std::uint8_t x, std::uint8_t y) { DoorGotoXY(DoorInfo, x, y); }
void WriteInColour(std::uint8_t colour, const std::string& text) { WriteInColour(DoorInfo, colour, text); }
void WritePieces(std::initializer_list<ColourPiece> pieces) { WritePieces(DoorInfo, pieces); }

std::uint8_t ShowDisplayFile(const std::string& base_name) { return ShowDisplayFile(DoorInfo, base_name); }
std::uint8_t ShowFile(const std::string& name) { return ShowFile(DoorInfo, name); }
std::uint8_t ShowFileAs(const std::string& name, std::uint8_t mode) { return ShowFileAs(DoorInfo, name, mode); }

// Asking is not free of effects: once the door is active, this redraws the status line if its
// wanted row differs from the drawn one.
std::uint8_t DoorGate() { return DoorGate(DoorInfo); }
bool CallerOnline() { return CallerOnline(DoorInfo); }
void DoorWrite(const std::string& text) { DoorWrite(DoorInfo, text); }
// Neither this nor SendToCaller passes DoorGate, and this one does not look at the LocalOutput
// switch either; a caller that wants those checks makes them first or uses DoorWrite.
void LocalWrite(const char* text, std::size_t size) { LocalWrite(DoorInfo, text, size); }
void SendToCaller(const char* bytes, std::size_t size) { SendToCaller(DoorInfo, bytes, size); }
void CountLineEnds(std::int64_t line_ends) { CountLineEnds(DoorInfo, line_ends); }
void DoorWriteLn(const std::string& text, int line_ends) { DoorWriteLn(DoorInfo, text, line_ends); }
void RemoteWriteLn(const std::string& text, int line_ends) { RemoteWriteLn(DoorInfo, text, line_ends); }
// EraseBack(3) writes three backspaces, three blanks and three backspaces, which leaves the cursor
// where the erased text began.
void EraseBack(int count) { EraseBack(DoorInfo, count); }
void Print(const std::string& text) { Print(DoorInfo, text); }
void PrintLn(const std::string& text) { PrintLn(DoorInfo, text); }
void PrintAnsiLn(const std::string& text) { PrintAnsiLn(DoorInfo, text); }

void DrawStatusLine() { DrawStatusLine(DoorInfo); }
// Column comes before row and both count from 1, so (1, 25) starts at the left end of row 25.
void VideoWrite(std::uint8_t col, std::uint8_t row, const std::string& text, std::uint8_t attr) { VideoWrite(DoorInfo, col, row, text, attr); }
