/*
 * Keeps numbered copies of a message's files in a history directory, and lists, finds and prunes
 * them. There is no index: names are parsed into a map by number, and a set counts as present only
 * while its record file is there. Keeping and pruning need a hold that is held for writing, while
 * listing and reading do not ask for one. Keeping places the record last and pruning removes it
 * first, so a run stopped halfway leaves files that the list passes over and the next keeping
 * sweeps away.
 */
#include "platform/message_history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>

#include "platform/directory_names.h"
#include "platform/dos_files.h"
#include "platform/file_status.h"
#include "platform/plain_text.h"
#include "platform/inside_path.h"
#include "platform/process_info.h"
#include "platform/read_whole.h"

namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask
constexpr mode_t kNewDirectoryMode = 0777;
constexpr int kNumberDigits = 6;
// Eight date digits, the T and six time digits: 8 + 1 + 6.
constexpr std::size_t kStampSize = 15;  // 20261224T071502
// Temporary names of a keeping: "." + the final name + this + the pid.
constexpr const char* kTempMark = ".keep-";

std::string Reason(int error) { return SystemErrorText(error); }

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ".DAT" of "dir/OYEZ.DAT"; "" without one.
std::string ExtensionOf(const std::string& path) {
  const std::string base = BaseOf(path);
  const std::size_t dot = base.rfind('.');
  return dot == std::string::npos ? "" : base.substr(dot);
}

// An empty directory stays empty, so that names joined to it remain relative instead of landing in
// the root.
std::string Slashed(const std::string& directory) {
  return directory.empty() || directory.back() == '/' ? directory : directory + "/";
}

// A failed listing is not reported here; HistoryListable is the call that tells an unreadable
// directory from an empty one.
std::vector<std::string> Entries(const std::string& directory) {
  std::vector<std::string> names;
  ListDirectory(directory, names);
  return names;
}

// One listing of the directory, looked up as often as needed: a save's cost
// must not grow with the number of sets kept, as a look at each file would.
struct Listing {
  std::vector<std::string> names;
  // Built from names, so it must stay declared after it: members are initialised in the order of
  // declaration. Both are a snapshot and do not notice files removed later.
  std::set<std::string> present;
  explicit Listing(const std::string& directory) : names(Entries(directory)), present(names.begin(), names.end()) {}
  bool Has(const std::string& name) const { return present.count(name) != 0; }
};

// "20261224T071502": fixed-width digits around the T.
bool ReadStamp(const std::string& stamp, LocalTime& t) {
  int* const fields[] = {&t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second};
  const int widths[] = {4, 2, 2, 2, 2, 2};
  std::size_t at = 0;
  for (int i = 0; i < 6; ++i) {
    // The T stands before the fourth field, the hour; the increment steps over it.
    if (i == 3 && stamp[at++] != 'T') return false;
    int value = 0;
    for (int k = 0; k < widths[i]; ++k, ++at) {
      if (stamp[at] < '0' || stamp[at] > '9') return false;
      value = value * 10 + (stamp[at] - '0');
    }
    *fields[i] = value;
  }
  // A real time: "99999999T999999" is no stamp the door wrote.
  return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour <= 23 && t.minute <= 59 &&
         t.second <= 60;
}

// "000042-20261224T071502.DAT": the number and the stem; false for any
// other name.
bool ParseName(const std::string& name, long& number, std::string& stem, LocalTime& time) {
  const std::size_t dash = name.find('-');
  // At least six digits, as NumberText pads to that; numbers past 999999 may be longer, up to
  // twelve digits.
  if (dash == std::string::npos || dash < static_cast<std::size_t>(kNumberDigits) || dash > 12) return false;
  for (std::size_t i = 0; i < dash; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  const std::string stamp = name.substr(dash + 1, kStampSize);
  LocalTime t{};
  if (stamp.size() != kStampSize || !ReadStamp(stamp, t)) return false;
  const std::size_t end = dash + 1 + kStampSize;
  if (end < name.size() && name[end] != '.') return false;
  const char* digits_end = nullptr;
  number = LeadingDecimal(name.c_str(), &digits_end);
  stem = name.substr(0, end);
  time = t;
  return true;
}

// Builds the paths from the stem and the extensions of the current files, then notes in missing
// the first one the listing lacks. The record is tested first, so missing equals record exactly
// when the record is absent; HistoryList relies on that.
HistorySet SetOf(const std::string& directory, const Listing& listing, const MessageSet& set, long number,
                 const std::string& stem, const LocalTime& time) {
  HistorySet h;
  h.number = number;
  h.stem = stem;
  h.time = time;
  const std::string dir = Slashed(directory);
  h.record = dir + stem + ExtensionOf(set.record);
  for (const std::string& other : set.others) h.others.push_back(dir + stem + ExtensionOf(other));
  if (!listing.Has(BaseOf(h.record))) h.missing = h.record;
  for (const std::string& other : h.others)
    if (h.missing.empty() && !listing.Has(BaseOf(other))) h.missing = other;
  return h;
}

// A name that begins as a set's does ("000042-") but is none.
bool LooksNumbered(const std::string& name) {
  std::size_t digits = 0;
  while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
  return digits >= static_cast<std::size_t>(kNumberDigits) && digits < name.size() && name[digits] == '-';
}

// Every numbered stem of the directory, whether its record file is there
// or not, by number.
std::map<long, HistorySet> AllStems(const std::string& directory, const Listing& listing, const MessageSet& set,
                                    std::vector<std::string>* odd = nullptr) {
  std::map<long, HistorySet> stems;
  for (const std::string& name : listing.names) {
    long number = 0;
    std::string stem;
    LocalTime time{};
    if (ParseName(name, number, stem, time)) {
      // The other files of a set bring the same number again; the first one has already described
      // the whole set.
      if (stems.count(number) == 0) stems[number] = SetOf(directory, listing, set, number, stem, time);
    } else if (odd && LooksNumbered(name)) {
      odd->push_back(name);
    }
  }
  return stems;
}

bool Fail(std::string& reason, const std::string& path, int error) {
  reason = path + ": " + Reason(error);
  return false;
}

// A copy forced to disk, for file systems that cannot link.
bool CopyFile(const std::string& from, const std::string& to, std::string& reason) {
  std::string bytes;
  if (!HistoryReadFile(from, bytes, reason)) return false;
  // O_EXCL refuses a name that already exists, so nothing is overwritten.
  const int fd = InsideOpenFile(to, O_WRONLY | O_CREAT | O_EXCL, kNewFileMode);
  if (fd < 0) return Fail(reason, to, errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing sets no errno and would loop for ever; it is reported as EIO. The
    // error is saved before close can change it.
    if (n <= 0) {
      const int error = n == 0 ? EIO : errno;
      close(fd);
      return Fail(reason, to, error);
    }
    done += static_cast<std::size_t>(n);
  }
  if (fsync(fd) != 0) {
    const int error = errno;
    close(fd);
    return Fail(reason, to, error);
  }
  if (close(fd) != 0) return Fail(reason, to, errno);
  return true;
}

// The current files are never written in place (a save renames new ones
// over them), so a link keeps the old content for good.
bool LinkOrCopy(const std::string& from, const std::string& to, std::string& reason) {
  if (InsideLink(from, to) == 0) return true;
  // A taken name is a real failure; any other link error gets a second chance as a copy.
  if (errno == EEXIST) return Fail(reason, to, EEXIST);
  return CopyFile(from, to, reason);
}

// A keeping that was stopped: its temporary files, and files of a stem
// whose record file never arrived.
void RemoveRemains(const std::string& directory, const Listing& listing, const std::map<long, HistorySet>& stems) {
  const std::string dir = Slashed(directory);
  for (const std::string& name : listing.names)
    if (name.size() > 1 && name[0] == '.' && name.find(kTempMark) != std::string::npos) InsideUnlink(dir + name);
  for (const auto& entry : stems) {
    const HistorySet& h = entry.second;
    // With its record present a set is whole or merely damaged, and its files are left alone.
    if (listing.Has(BaseOf(h.record))) continue;
    for (const std::string& other : h.others)
      if (listing.Has(BaseOf(other))) InsideUnlink(other);
  }
}

std::string StampOf(const LocalTime& t) {
  return ZeroPaddedDecimal(t.year, 4) + ZeroPaddedDecimal(t.month, 2) + ZeroPaddedDecimal(t.day, 2) + "T" +
         ZeroPaddedDecimal(t.hour, 2) + ZeroPaddedDecimal(t.minute, 2) + ZeroPaddedDecimal(t.second, 2);
}

std::string NumberText(long number) {
  return ZeroPaddedDecimal(number, kNumberDigits);
}

// Removes the temporary files noted so far on every early return of HistoryKeep.
struct Keeping {
  std::vector<std::string> temps;
  ~Keeping() {
    for (const std::string& temp : temps) InsideUnlink(temp);
  }
};

}  // namespace

std::vector<HistorySet> HistoryList(const std::string& directory, const MessageSet& set,
                                    std::vector<std::string>* odd_names) {
  const Listing listing(directory);
  std::vector<HistorySet> sets;
  // A set that lacks only another file stays in the list, with missing naming it; one without its
  // record is left out.
  for (const auto& entry : AllStems(directory, listing, set, odd_names))
    if (entry.second.missing != entry.second.record) sets.push_back(entry.second);
  // The map runs upward by number; callers get the newest first, and HistoryPrune counts on it.
  std::reverse(sets.begin(), sets.end());
  return sets;
}

bool HistoryListable(const std::string& directory, std::string& reason) {
  std::vector<std::string> names;
  // A directory that does not exist yet is an empty history, not an error.
  if (ListDirectory(directory, names) || errno == ENOENT) return true;
  return Fail(reason, directory, errno);
}

bool HistoryFind(const std::string& directory, const MessageSet& set, long number, HistorySet& found) {
  for (const HistorySet& h : HistoryList(directory, set)) {
    if (h.number != number) continue;
    found = h;
    return true;
  }
  return false;
}

// Works in two stages: every file is first linked or copied under a temporary name, then all are
// renamed to their final names. Success with kept still 0 means there was no message to keep.
bool HistoryKeep(MessageStoreHold& hold, const std::string& directory, long& kept, std::string& reason) {
  kept = 0;
  const MessageSet& set = hold.set();
  if (!hold.HeldForWriting()) return Fail(reason, set.lock, ENOLCK);
  const std::string record = DosResolve(set.record);
  struct stat st {};
  if (InsideStatus(record, st) != 0) {
    if (errno == ENOENT) return true;  // no message: nothing to keep
    return Fail(reason, record, errno);
  }
  if (InsideMakeDirectory(directory, kNewDirectoryMode) != 0) return Fail(reason, directory, errno);
  const Listing listing(directory);
  const std::map<long, HistorySet> stems = AllStems(directory, listing, set);
  RemoveRemains(directory, listing, stems);
  long number = 1;  // after the newest whole set: the remains of a stopped keeping are gone
  // The map ascends, so the last record found decides. With records for 41 and 42 and only remains
  // of 43, the new set becomes 43 again.
  for (const auto& entry : stems)
    if (listing.Has(BaseOf(entry.second.record))) number = entry.first + 1;
  // The stamp comes from the record file's modification time, so it tells when the message was
  // written, not when it was kept.
  LocalTime written{};
  HistoryFileTime(record, written);
  const std::string stem = NumberText(number) + "-" + StampOf(written);
  const std::string dir = Slashed(directory);

  // The record file last, so that the set counts only once it is whole.
  std::vector<std::string> sources;
  for (const std::string& other : set.others) sources.push_back(DosResolve(other));
  sources.push_back(record);
  // Must have the same order as sources: index i pairs a source, its temporary name and its final
  // name.
  std::vector<std::string> finals;
  for (const std::string& other : set.others) finals.push_back(dir + stem + ExtensionOf(other));
  finals.push_back(dir + stem + ExtensionOf(set.record));

  Keeping keeping;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const std::string temp = dir + "." + BaseOf(finals[i]) + kTempMark + std::to_string(HostProcessId());
    // A leftover under this very name would make the link fail with EEXIST.
    InsideUnlink(temp);
    // Only the message's own files are kept: never what a link planted in
    // their place leads to.
    if (InsideStatus(sources[i], st) != 0) return Fail(reason, sources[i], errno);
    if (!S_ISREG(st.st_mode)) return Fail(reason, sources[i], S_ISLNK(st.st_mode) ? ELOOP : kNotRegularFile);
    if (!LinkOrCopy(sources[i], temp, reason)) return false;
    keeping.temps.push_back(temp);
  }
  // The temporary names reach the disk before the first rename.
  if (InsideSync(directory) != 0) return Fail(reason, directory, errno);
  for (std::size_t i = 0; i < finals.size(); ++i) {
    if (InsideRename(keeping.temps[i], finals[i]) != 0) {
      const int error = errno;
      // Takes back the files already renamed, so that no part of a set remains; the temporary ones
      // go with keeping.
      for (std::size_t j = 0; j < i; ++j) InsideUnlink(finals[j]);
      return Fail(reason, finals[i], error);
    }
  }
  // The renames have used up these names, so the destructor has nothing left to remove.
  keeping.temps.clear();
  if (InsideSync(directory) != 0) return Fail(reason, directory, errno);
  kept = number;
  return true;
}

bool HistoryPrune(MessageStoreHold& hold, const std::string& directory, int keep, std::string& reason) {
  if (!hold.HeldForWriting()) return Fail(reason, hold.set().lock, ENOLCK);
  const std::vector<HistorySet> sets = HistoryList(directory, hold.set());
  bool removed = false;
  // The list is newest first, so skipping keep entries spares the newest. With sets 5, 4 and 3 and
  // keep 2, only 3 goes; a negative keep counts as 0 and removes them all.
  for (std::size_t i = keep < 0 ? 0 : static_cast<std::size_t>(keep); i < sets.size(); ++i) {
    // The record goes first: if a later removal fails, the set is no longer listed, and
    // RemoveRemains clears the rest at the next keeping. A file already gone is no error, since a
    // listed set may lack one.
    if (InsideUnlink(sets[i].record) != 0 && errno != ENOENT) return Fail(reason, sets[i].record, errno);
    for (const std::string& other : sets[i].others)
      if (InsideUnlink(other) != 0 && errno != ENOENT) return Fail(reason, other, errno);
    removed = true;
  }
  if (removed && InsideSync(directory) != 0) return Fail(reason, directory, errno);
  return true;
}

bool HistoryReadFile(const std::string& path, std::string& bytes, std::string& reason) {
  bytes.clear();
  const int fd = InsideOpenFile(path, O_RDONLY);
  if (fd < 0) return Fail(reason, path, errno);
  const int error = ReadWholeAndClose(fd, bytes);
  if (error != 0) return Fail(reason, path, error);
  return true;
}

bool HistoryFileTime(const std::string& path, LocalTime& time) {
  struct stat st {};
  if (InsideStatus(path, st) != 0) return false;
  return SystemLocalTimeAt(st.st_mtime, time);
}
