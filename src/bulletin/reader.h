// R: showing the current message.
#pragma once

// The key that ends it, as typed (only a capital Q ends the door).
char ReadMessage();
