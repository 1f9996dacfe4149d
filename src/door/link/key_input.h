// Keys from the local keyboard and the caller, with the watchdogs running
// while the door waits.
#pragma once

#include <string>

#include "util/bounded_text.h"

char GetKey();
char PollKey();
bool KeyReady();
bool RemoteKeyReady();
void FlushInput();
void DrainOutput();
Text InputLine(int maximum, bool capitals);
bool CharInString(char c, const std::string& text);

// The watchdogs' part of a wait pass, without taking a key: for waits that
// leave the key waiting (the spinner), so that a caller who has gone or whose
// time is up never holds the door.
void WatchWithoutKey();
