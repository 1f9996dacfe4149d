// The main program: the order of a run, the opening screen and the options
// menu loop.
#pragma once

#include "util/bounded_text.h"

// The key read at the menu prompt, and the keys that the commands read.
extern char CommandKey;
// The name with which a new message is signed.
extern Text WriterName;

// The whole call. It ends, as every call does, by throwing CallEnded
// (platform/call_end.h), for the main program to finish.
[[noreturn]] void DoorMain(int argc, char** argv);

void OpeningScreen();
void MenuLoop();   // returns when CommandKey holds "Q" after a command
void BuiltInMenu();
