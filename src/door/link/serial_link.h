// Starting the door on its caller's line, hanging up, and the end of a call.
#pragma once

#include "door/info/door.h"
#include <cstdint>
#include <string>

#include "platform/call_end.h"

void StartLink(std::int32_t port, std::int32_t speed, const std::string& name,
               const std::string& second_name, std::int32_t seconds,
               std::uint8_t graphics, std::uint8_t status_row);
std::uint8_t StartLink(Door& door, std::int32_t port, std::int32_t speed, const std::string& name, const std::string& second_name, std::int32_t seconds, std::uint8_t graphics, std::uint8_t status_row);
void StartLinkFromInfo(std::uint8_t status_row);
std::uint8_t StartLinkFromInfo(Door& door, std::uint8_t status_row);
void SetDtr(bool raise);
void SetDtr(Door& door, bool raise);
// The end of the call for reason, with the door's exit code: to throw.
CallEnded DoorCallEnded(CallEnd reason);
CallEnded DoorCallEnded(Door& door, CallEnd reason);
// The orderly end, once the main program has caught a CallEnded: a call that
// got as far as its link has the line flushed and let go and the status rows
// cleared, then the host finishes. The exit code for the process.
int DoorFinish(const CallEnded& end);
int DoorFinish(Door& door, const CallEnded& end);
