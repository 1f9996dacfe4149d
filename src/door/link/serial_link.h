// Starting the door on its caller's line, hanging up, and the one way out.
#pragma once

#include <cstdint>
#include <string>

void StartLink(std::int32_t port, std::int32_t speed, const std::string& name,
               const std::string& second_name, std::int32_t seconds,
               std::uint8_t graphics, std::uint8_t status_row);
void StartLinkFromInfo(std::uint8_t status_row);
void SetDtr(bool raise);
[[noreturn]] void DoorExit();
