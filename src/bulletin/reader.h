// R: showing the current message.
#pragma once

#include "bulletin/activity_log.h"
#include "door/info/door_info.h"

// The key that ends it, as typed (only a capital Q ends the door). The log
// hears whether the message was read.
char ReadMessage(DoorInfo& door, ActivityLog& log);
