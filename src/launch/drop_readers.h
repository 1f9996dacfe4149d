// The drop files that BBSes write, read into a CallerRecord: DOOR32.SYS,
// DOOR.SYS (the 52-line form and the short 31-line one), CHAIN.TXT and
// DORINFOx.DEF. Pure functions of the file's name and bytes.
#pragma once

#include <string>
#include <vector>

#include "launch/caller_record.h"

struct DropOptions {
  bool rbbs_graphics = false;  // a DORINFO graphics value of 2 is ANSI
};

// The kind of drop file a name (its last path component, any case) names,
// and for DORINFOx.DEF the node its x gives (1-9, 0 for 10, a-z for 11 to
// 36). False when the name is none of them.
bool DropKindOfName(const std::string& name, DropKind& kind, int& name_node);

// The drop file to take among the names of a BBS's node directory: DOOR32.SYS
// first, then DOOR.SYS, CHAIN.TXT and DORINFOx.DEF (DORINFO1.DEF before the
// others); "" when there is none.
std::string ChooseDropFile(const std::vector<std::string>& names);

// Reads the file's bytes. False with the line and the reason when the bytes
// are not a drop file of that kind, or hold no caller.
bool ReadDropBytes(DropKind kind, int name_node, const std::string& bytes, const DropOptions& options,
                   CallerRecord& record, DropError& error);
