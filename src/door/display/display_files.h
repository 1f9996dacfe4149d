// Display files: the sysop's prepared screens in ANSI, AVATAR or plain form.
#pragma once

#include <cstdint>
#include <string>

#include "door/info/door.h"

void ShowDisplayFile(const std::string& base_name);
std::uint8_t ShowDisplayFile(Door& door, const std::string& base_name);
void ShowFile(const std::string& name);
std::uint8_t ShowFile(Door& door, const std::string& name);
void ShowFileAs(const std::string& name, std::uint8_t mode);
std::uint8_t ShowFileAs(Door& door, const std::string& name, std::uint8_t mode);
