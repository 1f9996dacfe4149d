// Temporary files beside the files they stand in for, under one scheme:
// "dir/." + the final name + a mark (".new-", ".keep-", ...) + a tag of the
// process id and a random word, so that two writers never pick one name and
// a stopped writer's files are known by their mark.
#pragma once

#include <fcntl.h>

#include <string>

// A fresh tag: the process id keeps writers apart even if the random
// source fails.
std::string TempTag();

// The temporary name for path with mark and tag.
std::string TempName(const std::string& path, const std::string& mark, const std::string& tag);

// Whether name (a directory entry) is a temporary of final (a base name)
// with mark.
bool IsTempName(const std::string& name, const std::string& final, const std::string& mark);

// Creates a file of a new temporary name for path, exclusively, readable by
// its owner alone (mode), the path taken as every path inside the door's
// directory is (inside_path.h) from base. The descriptor with name set, or
// -1 with errno set.
int OpenUniqueFile(const std::string& path, const std::string& mark, std::string& name, mode_t mode = 0600,
                   int base = AT_FDCWD);
