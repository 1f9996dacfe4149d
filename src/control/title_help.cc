#include "control/title_help.h"

// The title screen and the help command are still to come: the door goes
// straight on to the menu, and ? shows the menu again.
void TitleScreen() {}
void LocalStatusBar() {}
void ShowHelp() {}
