// The kept history of a message set: earlier sets, each kept whole in a
// history directory beside the set under a name of its own,
// "000042-20261224T071502" (a sequence number and the local time the kept
// record file was last written) followed by the extension of each file of
// the set (.DAT, .ANS, .ASC).
//
// Everything that changes the history is done under the set's exclusive
// hold, so it never races a save. Keeping links the current files into the
// directory (or copies them where the file system cannot link, forced to
// disk) under temporary names first, then renames them into place with the
// record file last: a set whose record file is there is whole. A keeping
// that was stopped leaves at most temporary files and files without their
// record file, which the next keeping removes. Pruning removes a set's
// record file first for the same reason.
#pragma once

#include <string>
#include <vector>

#include "os/clock.h"
#include "store/message_store.h"

struct HistorySet {
  long number = 0;
  std::string stem;                // "000042-20261224T071502"
  LocalTime time{};                // from the name
  std::string record;              // paths: the record file ...
  std::vector<std::string> others; // ... and the others of the set in order
  std::string missing;             // the first file of the set not there, "" when whole
};

// The sets of the directory that have their record file, newest (highest
// number) first, from one listing of it. A missing directory has none.
// Names that begin as a set's do but hold no real number and time are left
// out, and added to odd_names when it is given.
std::vector<HistorySet> HistoryList(const std::string& directory, const MessageSet& set,
                                    std::vector<std::string>* odd_names = nullptr);

// False with reason set when the directory is there but cannot be listed
// (no rights to it): its sets cannot be told from none.
bool HistoryListable(const std::string& directory, std::string& reason);

// The set numbered number; false when there is none.
bool HistoryFind(const std::string& directory, const MessageSet& set, long number, HistorySet& found);

// Under the exclusive hold: the set's current files kept as a new history
// set (the directory created when missing), after the remains of a stopped
// keeping are removed; then, when then_keep is 1 or more, all but the newest
// then_keep sets (the new one among them) removed. One listing of the
// directory serves it all, so its cost does not grow with the sets kept.
// Nothing is kept when the set has no record file; kept is then 0, else the
// new set's number. False with reason set when the set could not be kept
// whole (nothing of it then stays) or a pruned file could not be removed.
bool HistoryKeep(MessageStoreHold& hold, const std::string& directory, long& kept, std::string& reason,
                 int then_keep = -1);

// Under the exclusive hold: all but the newest keep sets removed. False with
// reason set when a file could not be removed.
bool HistoryPrune(MessageStoreHold& hold, const std::string& directory, int keep, std::string& reason);

// The whole of a file; false with reason set.
bool HistoryReadFile(const std::string& path, std::string& bytes, std::string& reason);

// The local time a file was last written; false when it cannot be seen.
bool HistoryFileTime(const std::string& path, LocalTime& time);
