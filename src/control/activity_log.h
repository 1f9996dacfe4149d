// The activity log OYEZ.LOG: one open handle for the whole run, appended one
// whole line per write.
#pragma once

#include <string>

void OpenLog();
void LogLine(const std::string& text);
void CloseLog();
