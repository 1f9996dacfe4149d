// The title screen, the sysop's status bar and the help command.
#pragma once

#include "bulletin/activity_log.h"
#include "door/info/door_info.h"

char TitleScreen(DoorInfo& door);  // the key that ends it, as typed
void LocalStatusBar(DoorInfo& door);
// The help file, or why there is none; the log hears which.
void ShowHelp(DoorInfo& door, ActivityLog& log);
