// A set of files that are replaced as one and read as one, by several
// processes at once, on one machine or over a network file system.
//
// The set lives in one directory and has a record file whose presence means
// that the set exists; the other files of the set count only beside it. A
// lock file of the same directory (created when missing) carries a POSIX
// record lock: a reader holds it shared, a writer exclusively.
//
// Replacing writes every new file under a unique temporary name beside its
// final one and forces it to disk, then removes the record file, renames
// the other files into place, and renames the record file into place last,
// forcing the directory to disk between the steps. Whenever the writer is
// stopped (killed, power lost), the directory holds the old set whole, or no
// record file, or the new set whole; temporary files that a stopped writer
// left behind are removed by the next replacement. Readers that hold the
// shared lock never see a set in between.
#pragma once

#include <string>
#include <vector>

struct StoredFile {
  std::string name;   // a path; every file of a set is in one directory
  std::string bytes;  // the whole new content
};

// Replaces the set: the record file and the other files of the set. A
// failure before the record file is removed (a full disk, no rights, a lock
// that cannot be taken) leaves the old set as it was; either way the run ends
// through HostFileFailure, naming the file and the system's reason.
void MessageStoreReplace(const std::string& lock_name, const StoredFile& record,
                         const std::vector<StoredFile>& others);

// Takes the shared lock for a reading of the set (waits while a replacement
// runs) and holds it until MessageStoreReadEnd. Without a usable lock file
// (a directory the door may not write to) the reading goes on unlocked: no
// replacement can happen there either.
void MessageStoreReadBegin(const std::string& lock_name);
void MessageStoreReadEnd();

// Fault injection for tests: the hook is called at each step of a
// replacement (0, 1, 2, ... in order), so that a test can stop the writer
// at any point of it. nullptr removes it.
using MessageStoreStepHook = void (*)(int step);
void MessageStoreSetStepHook(MessageStoreStepHook hook);
