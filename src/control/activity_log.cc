// Placeholder until the log lands: lines go nowhere.
#include "control/activity_log.h"

void OpenLog() {}
void LogLine(const std::string&) {}
void CloseLog() {}
