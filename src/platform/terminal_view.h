// The local console shown on the sysop's terminal.
//
// The view puts the terminal into raw mode (signals off: Ctrl-C is a key),
// draws the console's cells as UTF-8 with the 16 PC colours and blink, and
// afterwards redraws only the cells that changed. ViewClose puts the
// terminal back exactly as it was; it is safe to call more than once and
// from the exit path. A terminal smaller than 80 x 25 shows the top-left
// part.
#pragma once

#include <cstdint>
#include <string>

// The SGR sequence that makes a terminal draw in a text attribute: the 16
// PC colours (8..15 as the bright ones) and blink.
std::string ViewAttrCode(std::uint8_t attr);

// Takes over the terminal on fd (input and output). False when fd is not a
// terminal; the console then stays headless.
bool ViewOpen(int fd);
bool ViewIsOpen();

// Brings the terminal up to date with the console (changed cells, cursor
// position and visibility, bells). Cheap when nothing changed.
void ViewRefresh();

// Something else has written to the terminal (a line on standard error):
// the next refresh draws everything again.
void ViewRedrawAll();

// Rings the terminal's bell now.
void ViewBell();

void ViewClose();

// OYEZ_SCREEN: the console is also written to this path as 25 lines of UTF-8
// at every refresh where it changed and at the end. "" turns it off.
void ScreenDumpSetPath(const char* path);
void ScreenDumpWrite();
