// The output gate and the writers: everything the door shows goes through
// here to the local console and to the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "door/info/door.h"
#include "platform/console.h"

// kResultNotStarted before the door has started, else kResultDone (and the
// status line brought up to date); the writers show nothing unless it is
// done.
std::uint8_t DoorGate(Door& door);
// Whether what the door shows goes to a caller too (remote output on, a
// caller's line in use).
bool CallerOnline(Door& door);
void DoorWrite(Door& door, const std::string& text);
// Plain text on the local console only; its bells ring only when the sysop
// wants local bells.
void LocalWrite(Door& door, const char* text, std::size_t size);
// The same on any console, the bells rung only with bells set.
void LocalWrite(Console& console, bool bells, const char* text, std::size_t size);
// Bytes for the caller alone, when there is one (see CallerOnline).
void SendToCaller(Door& door, const char* bytes, std::size_t size);
// The count of lines shown, which a clear screen starts again.
void CountLineEnds(Door& door, std::int64_t line_ends);
void DoorWriteLn(Door& door, const std::string& text, int line_ends);
void RemoteWriteLn(Door& door, const std::string& text, int line_ends);
void EraseBack(Door& door, int count);

void Print(Door& door, const std::string& text);
void PrintLn(Door& door, const std::string& text);
void PrintAnsiLn(Door& door, const std::string& text);
