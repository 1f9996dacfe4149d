// A set of files that are replaced as one and read as one, by several
// processes at once, on one machine or over a network file system.
//
// The set lives in one directory and has a record file whose presence means
// that the set exists; the other files of the set count only beside it. A
// lock file of the same directory (created when missing, never through a
// symbolic link) carries a POSIX record lock: a reader holds it shared, a
// writer exclusively. Taking it never waits: whoever waits for it tries
// again, at a level that can watch the caller in between.
//
// Replacing writes every new file under a unique temporary name beside its
// final one and forces it to disk; then a commit record that names the
// temporary files is written the same way and renamed into place. From that
// instant the new set is the set: the temporary files are renamed over the
// old ones, and the commit record is removed last. Nothing of the old set is
// ever removed first. Whoever next takes the lock finishes a commit record
// that it finds (every file it names is whole on the disk) or, with none,
// removes the temporary files that a stopped writer left (the old set
// stands). So a holder of the lock sees the old set whole or the new one
// whole, whenever the writer was stopped (killed, power lost, a failing
// rename).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

// The names of a set, all in one directory (paths with the same directory
// part, or bare names).
struct MessageSet {
  std::string lock;
  std::string commit;
  std::string record;
  std::vector<std::string> others;
};

enum class LockTry {
  kHeld,      // taken (and a stopped replacement finished or forgotten)
  kBusy,      // another process holds it: try again later
  kUnlocked,  // a reading only: no usable lock file, read without one
};

// A hold on the set's lock, given back when it ends.
class MessageStoreHold {
 public:
  explicit MessageStoreHold(MessageSet set);
  ~MessageStoreHold();
  MessageStoreHold(const MessageStoreHold&) = delete;
  MessageStoreHold& operator=(const MessageStoreHold&) = delete;

  // One attempt at the shared lock, for a reading. Without a usable lock
  // file (a directory the door may not write to, a file system without
  // locks) the answer is kUnlocked: no replacement can happen there either.
  LockTry TryRead();
  // One attempt at the exclusive lock, for a replacement (or for a sysop's
  // tool that only wants a stopped replacement put right). A lock file that
  // cannot be opened or locked at all ends the run: FileFailure is thrown.
  LockTry TryWrite();
  void Release();

  const MessageSet& set() const { return set_; }
  bool HeldForWriting() const { return writing_; }

  // Where a reading finds the set's file name: the file itself, or, for a
  // holder that could not finish a stopped replacement (no rights to the
  // directory), the temporary file its commit record names, or "" for a
  // file that it removes. Either way one whole set.
  std::string ReadPath(const std::string& name) const;
  // Whether a reading reads a stopped replacement's files (ReadPath).
  bool ReadsCommitted() const { return !committed_.empty(); }

  // The names under which taking the lock set commit records aside (ones
  // that no save made, or that named files no save wrote), each once, for
  // the sysop to hear of; the set stayed as it was.
  std::vector<std::string> TakeSetAside();

 private:
  MessageSet set_;
  int fd_ = -1;
  bool writing_ = false;
  std::map<std::string, std::string> committed_;  // a stopped replacement's, read in its place
  std::vector<std::string> notices_;
};

// Fault injection for tests: called before each system call of a
// replacement (steps 0, 1, 2, ... in order, with what the call does), it
// answers 0 to let the call run, or an errno with which the call then fails
// without being made.
using MessageStoreStepHook = std::function<int(int step, const char* call)>;

// Replaces the set under an exclusive hold: record is the record file's new
// content, others those of set().others in order; before_each_call, when
// set, sees every system call of it first. A failure before the
// commit (a full disk, no rights, a final name that is a directory) leaves
// the old set as it was; a failure after it leaves the commit record for the
// next holder to finish. Either way the run ends: FileFailure is thrown,
// naming the file and the system's reason.
void MessageStoreReplace(MessageStoreHold& hold, const std::string& record,
                         const std::vector<std::string>& others,
                         const MessageStoreStepHook& before_each_call = nullptr);

// Removes the set under an exclusive hold, through a commit record as a
// replacement is made: once the record is in place the set is gone, and a
// removal stopped after it is finished by the next holder. The record file
// goes first (in any capitals), then the others. A failure ends the run:
// FileFailure is thrown; one after the commit leaves no set either.
void MessageStoreRemove(MessageStoreHold& hold, const MessageStoreStepHook& before_each_call = nullptr);

// A file of its own under directory (created when missing), for bytes that
// must not be lost although they could not be stored where they belong: a
// new file named stem, or stem with "-2", "-3", ... before its extension
// when that exists. Forced to disk. The path written to, or "" with reason
// set.
std::string MessageStoreKeepAside(const std::string& directory, const std::string& stem,
                                  const std::string& bytes, std::string& reason);
