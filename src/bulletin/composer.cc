#include "bulletin/composer.h"

// Writing a message is still to come: W shows the menu again.
void ComposeMessage() {}
