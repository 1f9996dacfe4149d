// The checks before the door shows anything: RA, the drop file, EXITINFO.BBS.
#pragma once

#include <string>

#include "bulletin/activity_log.h"
#include "door/info/door_info.h"

inline constexpr int kExitInfoSize = 2363;

// The caller's alias in an exit record (a length byte, then the
// characters), without the control bytes it may hold.
std::string ExitInfoAlias(const std::string& record);

// The door's first command-line parameter, or "" when there is none.
std::string DirectoryPrefix(const DoorInfo& door);

// RA and the drop file, which fills the door's caller data. A refusal
// throws CallEnded; one that is logged closes the log.
void CheckEnvironment(DoorInfo& door, ActivityLog& log);
// The first record of EXITINFO.BBS, whole.
std::string CheckExitInfo(DoorInfo& door, ActivityLog& log);
void Alarm();
