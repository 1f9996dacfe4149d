// The output gate and the writers: everything the door shows goes through
// here to the local console and to the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "door/info/door_info.h"

// kResultNotStarted before the door has started, else kResultDone (and the
// status line brought up to date); the writers show nothing unless it is
// done.
std::uint8_t DoorGate(DoorInfo& door);
// Whether what the door shows goes to a caller too (remote output on, a
// caller's line in use).
bool CallerOnline(DoorInfo& door);
void DoorWrite(DoorInfo& door, const std::string& text);
// Plain text on the local console only; its bells ring only when the sysop
// wants local bells.
void LocalWrite(DoorInfo& door, const char* text, std::size_t size);
// The same on any console, the bells rung only with bells set.
void LocalWrite(Console& console, bool bells, const char* text, std::size_t size);
// Bytes for the caller alone, when there is one (see CallerOnline).
void SendToCaller(DoorInfo& door, const char* bytes, std::size_t size);
// The count of lines shown, which a clear screen starts again.
void CountLineEnds(DoorInfo& door, std::int64_t line_ends);
void DoorWriteLn(DoorInfo& door, const std::string& text, int line_ends);
void RemoteWriteLn(DoorInfo& door, const std::string& text, int line_ends);
void EraseBack(DoorInfo& door, int count);

void Print(DoorInfo& door, const std::string& text);
void PrintLn(DoorInfo& door, const std::string& text);
void PrintAnsiLn(DoorInfo& door, const std::string& text);
