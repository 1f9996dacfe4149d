// The two files of the door's node directory, made from a CallerRecord:
// DORINFO1.DEF in the twelve lines the door reads, and EXITINFO.BBS, one
// exit record holding the caller's handle as the BBS alias.
#pragma once

#include <cstddef>
#include <string>

#include "launch/caller_record.h"

inline constexpr std::size_t kExitRecordSize = 2363;
inline constexpr std::size_t kExitAliasOffset = 507;   // a length byte, then the characters
inline constexpr std::size_t kExitAliasLimit = 35;     // the field's room

// BBS name, sysop first and last name, port (COM0 local, COM1 otherwise),
// "SPEED BAUD,N,8,1", 0, caller first and last name, location, graphics,
// security, minutes left; each line ended by CR LF and cut to the door's
// bounds.
std::string DorinfoBytes(const CallerRecord& record);

// 2363 bytes, all zero but the alias.
std::string ExitInfoBytes(const CallerRecord& record);
