// The title screen, the sysop's status bar and the help command.
#pragma once

#include "bulletin/activity_log.h"
#include "door/info/door.h"

char TitleScreen(Door& door);  // the key that ends it, as typed
void LocalStatusBar(Door& door);
// The help file, or why there is none; the log hears which.
void ShowHelp(Door& door, ActivityLog& log);
