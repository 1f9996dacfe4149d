#include "bulletin/reader.h"

// Reading the message is still to come: R shows the menu again.
void ReadMessage() {}
