// The message set on a POSIX file system: record locks through fcntl (open
// file description locks where the kernel has them, which stay with the
// descriptor rather than the process), and renames within one directory,
// which network file systems honour as local ones do.
#include "store/message_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "os/call_end.h"
#include "os/directory_names.h"
#include "os/dos_files.h"
#include "os/file_io.h"
#include "os/inside_path.h"
#include "os/plain_text.h"
#include "os/process_info.h"
#include "os/read_whole.h"
#include "os/unique_file.h"

namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask
constexpr mode_t kNewDirectoryMode = 0777;
// A temporary file is named "." + the final name + this + a random tag.
constexpr const char* kTempMark = ".new-";
// The commit record: its first and last lines, and a bound on its size.
constexpr const char* kCommitHead = "commit";
constexpr const char* kCommitEnd = "end";
constexpr std::size_t kCommitLimit = 64 * 1024;
constexpr int kKeepAsideAttempts = 1000;

std::string Reason(int error) { return SystemErrorText(error); }

struct PathParts {
  std::string directory;  // "" or ending with "/"
  std::string base;
};

PathParts Split(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

std::string DirectoryOf(const MessageSet& set) { return Split(set.record).directory; }

// --- Locks -----------------------------------------------------------------------

bool IsBusy(int error) { return error == EAGAIN || error == EACCES; }

// One attempt, never waiting.
int SetLock(int fd, FileLock kind) { return LockWholeFile(fd, kind, false); }

// A regular file, never through a symbolic link: a link planted in the
// door directory would have the door create or lock a file elsewhere.
int OpenLockFile(const std::string& name, bool& writable) {
  writable = true;
  const int fd = InsideOpenFile(name, O_RDWR | O_CREAT, kNewFileMode);
  if (fd >= 0 || errno == ELOOP || errno == kNotRegularFile || errno == EISDIR) return fd;
  writable = false;
  return InsideOpenFile(name, O_RDONLY);
}

// --- Files ---------------------------------------------------------------------------

bool IsTempOf(const std::string& entry, const std::string& base) { return IsTempName(entry, base, kTempMark); }

// Removes every entry of the directory that pick chooses.
template <typename Pick>
void RemoveEntries(const std::string& directory, Pick pick) {
  std::vector<std::string> names;
  ListDirectory(directory, names);
  for (const std::string& name : names)
    if (pick(name)) InsideUnlink(directory + name);
}

// Under the lock, with no commit record, nobody is writing temporary files:
// any found now were left by a writer that was stopped.
void RemoveStaleTemps(const MessageSet& set) {
  std::vector<std::string> bases{Split(set.record).base, Split(set.commit).base};
  for (const std::string& other : set.others) bases.push_back(Split(other).base);
  RemoveEntries(DirectoryOf(set), [&](const std::string& name) {
    for (const std::string& base : bases)
      if (IsTempOf(name, base)) return true;
    return false;
  });
}

// Files are looked up without regard to case, so a record file of the same
// name in other capitals would stand in for the set when the exact name is
// missing: it goes once the new record file is in place.
void RemoveRecordInOtherCapitals(const MessageSet& set) {
  const std::string base = Split(set.record).base;
  RemoveEntries(DirectoryOf(set), [&](const std::string& name) {
    return name != base && SameIgnoringCase(name, base);
  });
}

// --- The commit record ----------------------------------------------------------------

// A line of the record: a file of the set and the temporary file that
// becomes it, or no temporary ("-") for a file that goes.
struct Move {
  std::string final_name;  // paths
  std::string temp;        // "" for a removal
};

constexpr const char* kRemoval = "-";

std::string CommitText(const std::vector<Move>& moves) {
  std::string text = std::string(kCommitHead) + "\n";
  for (const Move& m : moves)
    text += Split(m.final_name).base + " " + (m.temp.empty() ? kRemoval : Split(m.temp).base) + "\n";
  return text + kCommitEnd + "\n";
}

bool IsSetFile(const MessageSet& set, const std::string& base) {
  if (base == Split(set.record).base) return true;
  for (const std::string& other : set.others)
    if (base == Split(other).base) return true;
  return false;
}

// The moves a commit record names; false for a record that no writer of
// the set made (each line names a file of the set and one of its own
// temporary files, or a removal, between the head and the end line).
bool ParseCommit(const MessageSet& set, const std::string& text, std::vector<Move>& moves) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) return false;
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (lines.size() < 3 || lines.front() != kCommitHead || lines.back() != kCommitEnd) return false;
  const std::string directory = DirectoryOf(set);
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::size_t blank = lines[i].find(' ');
    if (blank == std::string::npos) return false;
    const std::string final_base = lines[i].substr(0, blank);
    const std::string temp_base = lines[i].substr(blank + 1);
    if (!IsSetFile(set, final_base)) return false;
    if (temp_base == kRemoval) {
      moves.push_back({directory + final_base, ""});
      continue;
    }
    if (!IsTempOf(temp_base, final_base)) return false;
    moves.push_back({directory + final_base, directory + temp_base});
  }
  return true;
}

// A temporary file that a commit record names must be one a writer made:
// a regular file. One that is gone was moved already.
bool TempsAreFiles(const std::vector<Move>& moves) {
  for (const Move& m : moves) {
    if (m.temp.empty()) continue;
    struct stat st {};
    if (InsideStatus(m.temp, st) != 0) {
      if (errno != ENOENT) return false;
    } else if (!S_ISREG(st.st_mode)) {
      return false;
    }
  }
  return true;
}

// What a holder finds where the commit record should be.
enum class CommitFound { kNone, kRecord, kForeign };

// The whole commit record. One that is not a regular file (a link, a FIFO
// planted there) is foreign; one that cannot be read ends the run.
CommitFound ReadCommit(const MessageSet& set, std::string& text) {
  const int fd = InsideOpenFile(set.commit, O_RDONLY);
  if (fd < 0) {
    if (errno == ENOENT) return CommitFound::kNone;
    if (errno == ELOOP || errno == kNotRegularFile || errno == EISDIR) return CommitFound::kForeign;
    throw FileFailure(set.commit, Reason(errno));
  }
  const int error = ReadWholeAndClose(fd, text, kCommitLimit);
  if (error == EFBIG) return CommitFound::kForeign;
  if (error != 0) throw FileFailure(set.commit, Reason(error));
  return CommitFound::kRecord;
}

// The moves of a record that a writer of the set made and whose temporary
// files are its own; false for anything else.
bool CommitMoves(const MessageSet& set, std::vector<Move>& moves) {
  std::string text;
  const CommitFound found = ReadCommit(set, text);
  return found == CommitFound::kRecord && ParseCommit(set, text, moves) && TempsAreFiles(moves);
}

bool CommitExists(const MessageSet& set) {
  struct stat st {};
  return InsideStatus(set.commit, st) == 0;
}

void SyncOrFail(const std::string& directory) {
  if (InsideSync(directory) != 0) throw FileFailure(directory.empty() ? "." : directory, Reason(errno));
}

// The moves of a commit record made, then the record removed. A temporary
// file that is gone was moved already; a file to remove that is gone, too.
void FinishCommit(const MessageSet& set, const std::vector<Move>& moves) {
  for (const Move& m : moves) {
    const int done = m.temp.empty() ? InsideUnlink(m.final_name) : InsideRename(m.temp, m.final_name);
    if (done != 0 && errno != ENOENT) throw FileFailure(m.final_name, Reason(errno));
  }
  RemoveRecordInOtherCapitals(set);
  const std::string directory = DirectoryOf(set);
  SyncOrFail(directory);
  if (InsideUnlink(set.commit) != 0 && errno != ENOENT) throw FileFailure(set.commit, Reason(errno));
  SyncOrFail(directory);
}

// A commit record that no writer of the set made (or that names files it
// did not write) is moved out of the way under a name of its own, and the
// set stays as it was. The name it now has.
std::string SetAside(const MessageSet& set) {
  const std::string aside = set.commit + ".bad-" + TempTag();
  if (InsideRename(set.commit, aside) != 0 && errno != ENOENT) throw FileFailure(set.commit, Reason(errno));
  SyncOrFail(DirectoryOf(set));
  return aside;
}

// Under the exclusive lock: a replacement that was stopped is finished when
// it had committed, and forgotten when it had not.
void Recover(const MessageSet& set, std::vector<std::string>& notices) {
  if (CommitExists(set)) {
    std::vector<Move> moves;
    if (CommitMoves(set, moves)) FinishCommit(set, moves);
    else notices.push_back(SetAside(set));
  }
  RemoveStaleTemps(set);
}

// --- One replacement ---------------------------------------------------------------

struct Replacement {
  const MessageSet& set;
  std::string directory;
  std::vector<std::string> temps;  // created so far and not yet moved
  bool committed = false;
  const MessageStoreStepHook& hook;
  int step = 0;  // of the next system call
};

// One system call of a replacement, unless the test's hook fails it.
template <typename Call>
long Sys(Replacement& r, const char* what, Call call) {
  const int step = r.step++;
  if (r.hook) {
    const int injected = r.hook(step, what);
    if (injected != 0) {
      errno = injected;
      return -1;
    }
  }
  return static_cast<long>(call());
}

// Before the commit the temporary files go and the old set stands; after
// it everything stays for the next holder of the lock to finish.
CallEnded Fail(Replacement& r, const std::string& name, int error) {
  if (!r.committed)
    for (const std::string& temp : r.temps) InsideUnlink(temp);
  return FileFailure(name, Reason(error));
}

// Creates a file of a new, unique name beside path; the descriptor, or -1.
int CreateTemp(Replacement& r, const std::string& path, std::string& temp) {
  return static_cast<int>(
      Sys(r, "open temporary file", [&] { return OpenUniqueFile(path, kTempMark, temp, kNewFileMode); }));
}

// The new content under its temporary name, on the disk; the name.
std::string WriteTemp(Replacement& r, const std::string& name, const std::string& bytes) {
  std::string temp;
  const int fd = CreateTemp(r, name, temp);
  if (fd < 0) throw Fail(r, name, errno);
  r.temps.push_back(temp);
  if (Sys(r, "write", [&] { return WriteAll(fd, bytes) ? 0 : -1; }) != 0 ||
      Sys(r, "fsync", [&] { return fsync(fd); }) != 0) {
    const int error = errno;
    close(fd);
    throw Fail(r, name, error);
  }
  bool closed = false;
  if (Sys(r, "close", [&] {
        closed = true;
        return close(fd);
      }) != 0) {
    const int error = errno;
    if (!closed) close(fd);  // a failure injected in its place
    throw Fail(r, name, error);
  }
  return temp;
}

void Sync(Replacement& r) {
  if (Sys(r, "fsync directory", [&] { return InsideSync(r.directory); }) != 0)
    throw Fail(r, r.directory.empty() ? "." : r.directory, errno);
}

// A final name that is a directory could never be replaced: found before
// anything is committed, it leaves the old set as it was.
void CheckFinalNames(Replacement& r, const std::vector<Move>& moves) {
  for (const Move& m : moves) {
    struct stat st {};
    const long found = Sys(r, "lstat", [&] { return InsideStatus(m.final_name, st); });
    if (found != 0 && errno != ENOENT) throw Fail(r, m.final_name, errno);
    if (found == 0 && S_ISDIR(st.st_mode)) throw Fail(r, m.final_name, EISDIR);
  }
}

void Commit(Replacement& r, const std::vector<Move>& moves) {
  const std::string temp = WriteTemp(r, r.set.commit, CommitText(moves));
  if (Sys(r, "rename commit record", [&] { return InsideRename(temp, r.set.commit); }) != 0)
    throw Fail(r, r.set.commit, errno);
  r.committed = true;
  r.temps.pop_back();
  Sync(r);
}

void MoveIntoPlace(Replacement& r, const Move& m) {
  if (Sys(r, "rename", [&] { return InsideRename(m.temp, m.final_name); }) != 0)
    throw Fail(r, m.final_name, errno);
}

}  // namespace

MessageStoreHold::MessageStoreHold(MessageSet set) : set_(std::move(set)) {}

MessageStoreHold::~MessageStoreHold() { Release(); }

void MessageStoreHold::Release() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  writing_ = false;
  committed_.clear();
}

LockTry MessageStoreHold::TryRead() {
  Release();
  bool writable = false;
  fd_ = OpenLockFile(set_.lock, writable);
  if (fd_ < 0) return LockTry::kUnlocked;
  if (SetLock(fd_, FileLock::kShared) != 0) {
    const bool busy = IsBusy(errno);
    Release();
    return busy ? LockTry::kBusy : LockTry::kUnlocked;
  }
  // Without rights to the lock file there are none to the directory either:
  // a replacement stopped after its commit cannot be finished from here, so
  // the set its commit record names is read instead, whole. A record that
  // no writer made leaves the set as it was.
  if (!writable) {
    std::vector<Move> moves;
    if (CommitExists(set_) && CommitMoves(set_, moves))
      for (const Move& m : moves) committed_[m.final_name] = m.temp;
    return LockTry::kHeld;
  }
  if (!CommitExists(set_)) {
    RemoveStaleTemps(set_);
    return LockTry::kHeld;
  }
  // A replacement stopped after its commit is finished first, under the
  // exclusive lock, which then becomes the shared one without a gap.
  if (SetLock(fd_, FileLock::kNone) != 0 || SetLock(fd_, FileLock::kExclusive) != 0) {
    Release();
    return LockTry::kBusy;
  }
  Recover(set_, notices_);
  SetLock(fd_, FileLock::kShared);
  return LockTry::kHeld;
}

LockTry MessageStoreHold::TryWrite() {
  Release();
  bool writable = false;
  fd_ = OpenLockFile(set_.lock, writable);
  if (fd_ < 0 || !writable) {
    const int error = fd_ < 0 ? errno : EACCES;
    Release();
    throw FileFailure(set_.lock, Reason(error));
  }
  if (SetLock(fd_, FileLock::kExclusive) != 0) {
    const int error = errno;
    Release();
    if (IsBusy(error)) return LockTry::kBusy;
    throw FileFailure(set_.lock, Reason(error));
  }
  writing_ = true;
  Recover(set_, notices_);
  return LockTry::kHeld;
}

std::string MessageStoreHold::ReadPath(const std::string& name) const {
  const auto found = committed_.find(name);
  return found == committed_.end() ? name : found->second;
}

std::vector<std::string> MessageStoreHold::TakeSetAside() {
  std::vector<std::string> taken;
  taken.swap(notices_);
  return taken;
}

void MessageStoreReplace(MessageStoreHold& hold, const std::string& record,
                         const std::vector<std::string>& others,
                         const MessageStoreStepHook& before_each_call) {
  const MessageSet& set = hold.set();
  if (!hold.HeldForWriting()) throw FileFailure(set.lock, Reason(ENOLCK));
  Replacement r{set, DirectoryOf(set), {}, false, before_each_call};
  std::vector<Move> moves;
  for (std::size_t i = 0; i < set.others.size(); ++i) moves.push_back({set.others[i], ""});
  moves.push_back({set.record, ""});  // the record file last
  CheckFinalNames(r, moves);
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const std::string& bytes = i < set.others.size() ? (i < others.size() ? others[i] : std::string()) : record;
    moves[i].temp = WriteTemp(r, moves[i].final_name, bytes);
  }
  Commit(r, moves);
  for (const Move& m : moves) MoveIntoPlace(r, m);
  RemoveRecordInOtherCapitals(set);
  Sync(r);
  if (Sys(r, "unlink commit record", [&] { return InsideUnlink(set.commit); }) != 0) throw Fail(r, set.commit, errno);
  Sync(r);
}

void MessageStoreRemove(MessageStoreHold& hold, const MessageStoreStepHook& before_each_call) {
  const MessageSet& set = hold.set();
  if (!hold.HeldForWriting()) throw FileFailure(set.lock, Reason(ENOLCK));
  Replacement r{set, DirectoryOf(set), {}, false, before_each_call};
  // The record file first: from that instant there is no set.
  std::vector<Move> moves{{set.record, ""}};
  for (const std::string& other : set.others) moves.push_back({other, ""});
  Commit(r, moves);
  FinishCommit(set, moves);
}

std::string MessageStoreKeepAside(const std::string& directory, const std::string& stem,
                                  const std::string& bytes, std::string& reason) {
  if (InsideMakeDirectory(directory, kNewDirectoryMode) != 0) {
    reason = Reason(errno);
    return "";
  }
  const std::size_t dot = stem.rfind('.');
  const std::string front = dot == std::string::npos ? stem : stem.substr(0, dot);
  const std::string back = dot == std::string::npos ? "" : stem.substr(dot);
  for (int n = 1; n <= kKeepAsideAttempts; ++n) {
    const std::string path = directory + "/" + (n == 1 ? stem : front + "-" + std::to_string(n) + back);
    const int fd = InsideOpenFile(path, O_WRONLY | O_CREAT | O_EXCL, kNewFileMode);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) break;
    const bool ok = WriteAll(fd, bytes) && fsync(fd) == 0;
    const int error = errno;
    if (close(fd) != 0 || !ok) {
      reason = Reason(ok ? errno : error);
      InsideUnlink(path);
      return "";
    }
    InsideSync(directory);
    return path;
  }
  reason = Reason(errno);
  return "";
}
