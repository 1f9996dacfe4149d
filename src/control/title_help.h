// The title screen, the sysop's status bar and the help command.
#pragma once

void TitleScreen();
void LocalStatusBar();
void ShowHelp();
