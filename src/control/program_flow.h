// The main program: the order of a run, the opening screen and the options
// menu loop.
#pragma once

#include <string>

#include "bulletin/activity_log.h"
#include "bulletin/emotions.h"
#include "door/info/door_info.h"
#include "util/bounded_text.h"

// What the menu carries from one command to the next.
struct MenuState {
  char key = '\0';        // read at the prompt, then the key that ended the command
  Text writer;            // the caller's name in the log (see Composed::writer)
  std::string bbs_alias;  // the caller's alias on the BBS, from the exit record
  EmotionWords emotions;  // drawn afresh at every turn of the menu
};

// The whole call on the door, with the log the main program made (opened
// here). It ends, as every call does, by throwing CallEnded
// (os/call_end.h), for the main program to finish.
[[noreturn]] void DoorMain(DoorInfo& door, ActivityLog& log);

void OpeningScreen(DoorInfo& door);
// Returns when the key holds "Q" after a command.
void MenuLoop(DoorInfo& door, ActivityLog& log, MenuState& state);
void BuiltInMenu(DoorInfo& door);
