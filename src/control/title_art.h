// The art of the title screen: the framed ANSI logo and the plain one.
#pragma once

#include <string>
#include <vector>

// One row of the ANSI frame, written as two texts: the first draws the left
// part and steps back up a row so that its own line end returns to the same
// row; the second moves right past it and draws the rest.
struct FrameRow {
  std::string left;
  std::string right;
};

FrameRow AnsiFrameTop();     // columns 1..57 and 58..79
FrameRow AnsiFrameBottom();  // columns 1..63 and 64..79

// The eight lines of the leaning ANSI logo, the last but one ending with the
// version; each line is one text for PrintAnsiLn.
std::vector<std::string> AnsiLogo();

// The five lines of the plain logo, without their indent.
std::vector<std::string> PlainLogo();
