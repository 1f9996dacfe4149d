// Forcing a directory's entries (renames, new and removed names) to the disk.
#pragma once

#include <string>

// fsync of the directory ("" is the current one): renames and removals
// reach the disk in order, a later step never without the earlier ones.
// A file system that cannot sync a directory (EINVAL, ENOTSUP) orders its
// renames itself and counts as done. 0, or -1 with errno set.
int SyncDirectory(const std::string& directory);
