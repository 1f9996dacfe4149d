// Asking an ANSI caller's terminal, right after ANSI detection, what the
// door cannot know from the drop file: whether it speaks UTF-8 (on a line
// that leaves the character set to the door, OYEZ_CHARSET=auto), and how it
// lays text out.
#pragma once

#include "door/info/door_info.h"

// How long the door waits for the terminal's answers, all of them.
inline constexpr int kTerminalProbeMs = 1000;

// Sends the caller alone, in one write, a cursor save and the questions,
// each a few bytes written and a cursor position request:
//   - the character set: U+00E9 in UTF-8 at the top left corner. A UTF-8
//     terminal moves its cursor one column, a CP437 or Latin-1 one two. One
//     column: the line's output is UTF-8 from then on; anything else keeps
//     CP437. Asked only while the character set is undecided.
//   - the layout: a blank in column 80 of row 1. Row 2, column 1 is a
//     terminal that wraps at once, as the door's console does (ANSI-BBS
//     terminals); row 1, column 80 one that holds the wrap (the VT family,
//     whose ESC[2J does not home the cursor either); a column past 80 a
//     wider window. The last two get the console's layout from the line
//     (Link::MatchConsoleLayout); any other answer changes nothing.
// Reads the answers as ANSI detection reads its own, for at most
// kTerminalProbeMs; then blanks the cells the questions wrote and restores
// the cursor, so nothing of them stays on the caller's screen. An answer
// that comes after the wait is swallowed whenever it comes (the call's
// AnswersOwed), and no answer changes nothing. Does nothing on a local
// call, a plain-text caller's line, or before the link starts.
void ProbeTerminal(DoorInfo& door);
