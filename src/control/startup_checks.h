// The checks before the door shows anything: RA, the drop file, EXITINFO.BBS.
#pragma once

#include <string>

inline constexpr int kExitInfoSize = 2363;

// The caller's alias in an exit record (a length byte, then the
// characters), without the control bytes it may hold.
std::string ExitInfoAlias(const std::string& record);

// The first command-line parameter, or "" when there is none.
std::string DirectoryPrefix();

void CheckEnvironment();
// The first record of EXITINFO.BBS, whole.
std::string CheckExitInfo();
void Alarm();
