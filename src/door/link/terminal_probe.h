// Asking an ANSI caller's terminal whether it speaks UTF-8, on a line that
// leaves the character set to the door (OYEZ_CHARSET=auto).
#pragma once

#include "door/info/door_info.h"

// How long the door waits for the terminal's answer.
inline constexpr int kTerminalProbeMs = 1000;

// A UTF-8 terminal moves its cursor one column for a two-byte UTF-8
// character, a CP437 or Latin-1 terminal two. Sends the caller alone, in one
// write, a cursor save, a move to the top left corner, that character and a
// cursor position request; reads the answer as ANSI detection reads its own,
// for at most kTerminalProbeMs; then blanks the two cells the character may
// have taken and restores the cursor, so nothing of it stays on the
// caller's screen. One column: the line's output
// is UTF-8 from then on. Anything else keeps CP437; an answer that comes
// after the wait is swallowed whenever it comes (the call's AnswersOwed).
// Does nothing on any other line, on a local call, or before the link starts.
void ProbeTerminal(DoorInfo& door);
