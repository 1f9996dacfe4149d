// The local keyboard, as the door sees it: a key-pressed test and a read of
// one byte, where an extended key (F1-F10, cursor keys, Home, End, PgUp,
// PgDn, Ins, Del) reads as NUL followed by its PC scan code and a lone ESC
// is byte 27.
//
// The keys come from a source chosen at the start of the call:
//  - a terminal in raw mode (signals off, so Ctrl-C is an ordinary key),
//    whose escape sequences are decoded into scan codes;
//  - a pipe or file on standard input in a local call, taken byte by byte,
//    so that a local call can be scripted;
//  - nothing (a remote call on stdio: standard input is the caller's).
// Tests and scripts can also inject keys directly.
#pragma once

#include <string>

bool KeyboardKeyPressed();
unsigned char KeyboardReadKey();  // NUL when no key is waiting

// Drops the keys typed ahead. A script's keys that the door has not asked
// for yet are not typed ahead: they stay in the script.
void KeyboardDiscardWaiting();

// Keys typed in by a test or a script, queued after those already waiting.
void KeyboardInject(const std::string& keys);

// The source of keys. A terminal source decodes escape sequences.
void KeyboardAttach(int fd, bool terminal);
void KeyboardDetach();
int KeyboardFd();  // the descriptor to wait on, -1 when there is none

// A script on standard input has given its last key and the door has taken
// it: no key will ever come again.
bool KeyboardScriptEnded();

// Reads whatever the source has without blocking; called by the wait when
// its descriptor is readable and by KeyboardKeyPressed.
void KeyboardPump();

// Milliseconds until an incomplete escape sequence must be given up and
// taken as plain keys (-1 when none is pending); the wait uses it as a bound.
int KeyboardPendingTimeoutMs();
