// R: showing the current message.
#pragma once

void ReadMessage();
