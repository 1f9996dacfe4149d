// Placeholder until the start-up checks land: reads the drop file only.
#include "control/startup_checks.h"

#include "door/link/drop_file.h"
#include "platform/host.h"

std::string ExitInfoRecord;

std::string DirectoryPrefix() { return HostArgument(1); }
void CheckEnvironment() { ReadDropFile(DirectoryPrefix()); }
void CheckExitInfo() {}
void Alarm() { HostAlarm(); }
