// What the sysop's tool reads out of a message's files and how it prints
// them: who signed it, its first line, its screens as terminal text.
#pragma once

#include <string>

#include "sysop/message_screen.h"

// The first line of OYEZ.DAT: the writer's name (before any alias) and the
// two emotion words.
std::string RecordHeadLine(const std::string& record);
// The first line of the message that holds anything, without the blanks
// that centre it.
std::string FirstMessageLine(const std::string& record);
// The name the message is signed with on its ANSI screen; "" when the
// screen is not one the door made.
std::string SignedName(const std::string& ansi);

// CP437 text (CR LF line ends) as UTF-8 with LF line ends; other control
// bytes but the tab left out.
std::string TextAsUtf8(const std::string& cp437);

// CP437 text as the door's 80-column screen shows it: a line that fills
// all 80 columns goes on on the next row, so a line end is put there where
// the text has none (the message's rulers run 80 columns with no line end).
std::string FoldedAt80(const std::string& cp437);

// The cells in their colours as UTF-8, one LF-ended line per row down to
// the last row that shows anything, each line from its first cell to its
// last visible one and ending in a reset.
std::string ScreenAsTerminalText(const ScreenCells& cells);
