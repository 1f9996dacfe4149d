// Display files: the sysop's prepared screens in ANSI, AVATAR or plain form.
#pragma once

#include <cstdint>
#include <string>

void ShowDisplayFile(const std::string& base_name);
void ShowFile(const std::string& name);
void ShowFileAs(const std::string& name, std::uint8_t mode);
