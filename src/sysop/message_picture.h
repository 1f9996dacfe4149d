// A message's screen as a picture: its cells, as the door's renderer left
// them, drawn by libansilove in the IBM PC's 80 x 25 font, 80 columns, a
// blinking cell's background kept dark (no iCE colours), as a PNG.
#pragma once

#include <string>

#include "sysop/message_screen.h"

// The PNG's bytes, down to the last row that is not blank (at least one);
// false with error set when the library could not draw it.
bool DrawScreenPicture(const ScreenCells& cells, std::string& png, std::string& error);
