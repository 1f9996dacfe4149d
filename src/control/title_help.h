// The title screen, the sysop's status bar and the help command.
#pragma once

char TitleScreen();  // the key that ends it, as typed
void LocalStatusBar();
void ShowHelp();
