// The drop files that BBSes write, read into a CallerRecord: DOOR32.SYS,
// DOOR.SYS (the 52-line form and the short 31-line one), CHAIN.TXT and
// DORINFOx.DEF. Pure functions of the file's name and bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "launch/caller_record.h"

struct DropOptions {
  bool rbbs_graphics = false;  // a DORINFO graphics value of 2 is ANSI
  // The sysop names the caller's line: the file's comm type, handle, port
  // or speed 0 no longer make a local call or pick a descriptor, and the
  // call is remote (CallerLine::kNamed).
  bool line_named = false;
};

// A drop file found in a BBS's node directory, and when it was last written.
struct DropCandidate {
  std::string name;
  std::int64_t modified_ns = 0;
};

// The kind of drop file a name (its last path component, any case) names,
// and for DORINFOx.DEF the node its x gives (1-9, 0 for 10, a-z for 11 to
// 36). False when the name is none of them.
bool DropKindOfName(const std::string& name, DropKind& kind, int& name_node);

// The names among a directory's that are drop files.
std::vector<std::string> KnownDropFiles(const std::vector<std::string>& names);

// The drop file to take among those of a BBS's node directory: the newest,
// since a BBS writes the one it was set up for just before it starts the
// door and others may be left from other doors and earlier calls. Among
// files written at the same instant DOOR32.SYS comes first, then DOOR.SYS,
// CHAIN.TXT and DORINFOx.DEF (DORINFO1.DEF before the others). "" when there
// is none.
std::string ChooseDropFile(const std::vector<DropCandidate>& found);

// The BBS software's name without its version and platform: "Synchronet
// BBS for Linux  Version 3.22" is "Synchronet", "Mystic BBS v1.12" is
// "Mystic"; a text with no version in it stays as it is.
std::string SoftwareName(const std::string& id);

// Reads the file's bytes. False with the line and the reason when the bytes
// are not a drop file of that kind, or hold no caller.
bool ReadDropBytes(DropKind kind, int name_node, const std::string& bytes, const DropOptions& options,
                   CallerRecord& record, DropError& error);
