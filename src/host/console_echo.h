// Telling the sysop why a run ended before the console was ever on a screen.
//
// The door's start-up refusals come before the call begins, so no view shows
// the local console yet; a sysop who started the door by hand from a
// terminal would see nothing but the prompt coming back.
#pragma once

#include <string>

class Console;
class Link;

// Brings the sysop's view of the console up to date now. When no view shows
// the console, no caller's line is attached and standard error is a
// terminal, the text of the console handed goes there instead: its rows
// down to the last one that holds anything, as UTF-8, after a bell when the
// console has rung one.
void HostShowConsoleNow(Link& line, const Console& console);

// One line on standard error naming a file and why the door could not use
// it; the run goes on. A view of the console on the same terminal is drawn
// again over it.
void HostNoteFile(const std::string& name, const std::string& reason);
