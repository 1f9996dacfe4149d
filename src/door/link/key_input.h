// Keys from the local keyboard and the caller, with the watchdogs running
// while the door waits.
#pragma once

#include "door/info/door_info.h"
#include <string>

#include "util/bounded_text.h"

// GetKey waits for one key. A caller's escape sequence (a cursor or
// function key: ESC [ parameters final byte, ESC O and one byte, and the
// like) whose bytes follow each other within kEscapeTimeoutMs is the one key
// ESC; an ESC alone is ESC too. A local extended key arrives as its scan
// code (the NUL before it is no key).
char GetKey(DoorInfo& door);
// One pass without waiting: the caller's bytes come one by one, as they
// are (ANSI detection reads the terminal's answer so).
char PollKey(DoorInfo& door);
bool KeyReady(DoorInfo& door);
bool RemoteKeyReady(DoorInfo& door);
void FlushInput(DoorInfo& door);
void DrainOutput(DoorInfo& door);
// An edited line: 8 and DEL rub out, 9 tabs, 13 ends it, 24 clears it, 25
// erases a word; other keys count only when in AllowedChars. A local
// extended key is dropped whole.
Text InputLine(DoorInfo& door, int maximum, bool capitals);
bool CharInString(char c, const std::string& text);

// The watchdogs' part of a wait pass, without taking a key: for waits that
// leave the key waiting (the spinner), so that a caller who has gone or whose
// time is up never holds the door.
void WatchWithoutKey(DoorInfo& door);
