// Starting the door on its caller's line, hanging up, and the end of a call.
#pragma once

#include "door/info/door_info.h"
#include <cstdint>
#include <string>

#include "os/call_end.h"

// Starts the door on its call: a remote one (speed not 0) opens the line.
// Answers kResultNoDriver when the line cannot be opened,
// kResultDone otherwise.
std::uint8_t StartLink(DoorInfo& door, std::int32_t port, std::int32_t speed, const std::string& name,
                       const std::string& second_name, std::int32_t seconds, std::uint8_t graphics,
                       std::uint8_t status_row);
// The same with what the drop file left in the door.
std::uint8_t StartLinkFromInfo(DoorInfo& door, std::uint8_t status_row);
// Data terminal ready raised, or lowered to hang up; nothing on a local call.
void SetDtr(DoorInfo& door, bool raise);
// The end of the call for reason, with the door's exit code: to throw.
CallEnded DoorCallEnded(DoorInfo& door, CallEnd reason);
// The orderly end, once the main program has caught a CallEnded: a call that
// got as far as its link has the line flushed and let go and the status rows
// cleared, then the host finishes. The exit code for the process.
int DoorFinish(DoorInfo& door, const CallEnded& end);
