#include "store/message_history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "os/directory_names.h"
#include "os/dos_files.h"
#include "os/inside_path.h"
#include "os/plain_text.h"
#include "os/process_info.h"
#include "os/read_whole.h"
#include "os/replace_file.h"
#include "os/unique_file.h"

namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask
constexpr mode_t kNewDirectoryMode = 0777;
constexpr int kNumberDigits = 6;
constexpr std::size_t kStampSize = 15;  // 20261224T071502
// Temporary names of a keeping: "." + the final name + this + the pid.
constexpr const char* kTempMark = ".keep-";
constexpr unsigned kRecordBit = 1;  // of a stem's files present: the record file, then the others

std::string Reason(int error) { return SystemErrorText(error); }

bool Fail(std::string& reason, const std::string& path, int error) {
  reason = path + ": " + Reason(error);
  return false;
}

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

std::string Slashed(const std::string& directory) {
  return directory.empty() || directory.back() == '/' ? directory : directory + "/";
}

// "20261224T071502" at name[at]: fixed-width digits around the T, a real
// time ("99999999T999999" is no stamp the door wrote).
bool ReadStamp(const std::string& name, std::size_t at, LocalTime& t) {
  if (name.size() < at + kStampSize) return false;
  int* const fields[] = {&t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second};
  const int widths[] = {4, 2, 2, 2, 2, 2};
  for (int i = 0; i < 6; ++i) {
    if (i == 3 && name[at++] != 'T') return false;
    int value = 0;
    for (int k = 0; k < widths[i]; ++k, ++at) {
      if (name[at] < '0' || name[at] > '9') return false;
      value = value * 10 + (name[at] - '0');
    }
    *fields[i] = value;
  }
  return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour <= 23 && t.minute <= 59 &&
         t.second <= 60;
}

// "000042-20261224T071502.DAT": the number, the time and where the stem
// ends; false for any other name. Looked at in place: a history of ten
// thousand sets is thirty thousand names a save reads.
bool ParseName(const std::string& name, long& number, std::size_t& stem_end, LocalTime& time) {
  std::size_t dash = 0;
  number = 0;
  while (dash < name.size() && name[dash] >= '0' && name[dash] <= '9') {
    if (dash < 12) number = number * 10 + (name[dash] - '0');
    ++dash;
  }
  if (dash < static_cast<std::size_t>(kNumberDigits) || dash > 12 || dash == name.size() || name[dash] != '-')
    return false;
  if (!ReadStamp(name, dash + 1, time)) return false;
  stem_end = dash + 1 + kStampSize;
  return stem_end == name.size() || name[stem_end] == '.';
}

// A name that begins as a set's does ("000042-") but is none.
bool LooksNumbered(const std::string& name) {
  std::size_t digits = 0;
  while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
  return digits >= static_cast<std::size_t>(kNumberDigits) && digits < name.size() && name[digits] == '-';
}

struct Stem {
  long number = 0;
  std::string stem;
  LocalTime time{};
  unsigned present = 0;                    // kRecordBit, then 2, 4, ... for the others of the set
  std::vector<std::string> names;          // its files that are there
};

// One listing of the history directory, read into its stems by number.
struct Scan {
  std::vector<Stem> stems;         // ascending numbers
  std::vector<std::string> temps;  // a stopped keeping's temporary files
  std::vector<std::string> odd;    // names that look numbered and are not
};

// The bit of the set's file an extension names, 0 for none.
unsigned BitOf(const MessageSet& set, const std::string& name, std::size_t stem_end) {
  const std::string ext = name.substr(stem_end);
  if (ext == ExtensionOf(set.record)) return kRecordBit;
  for (std::size_t i = 0; i < set.others.size(); ++i)
    if (ext == ExtensionOf(set.others[i])) return 2u << i;
  return 0;
}

Scan ScanDirectory(const std::string& directory, const MessageSet& set) {
  std::vector<std::string> names;
  ListDirectory(directory, names);
  struct Found {
    long number;
    std::size_t name;
    std::size_t stem_end;
    LocalTime time;
  };
  std::vector<Found> found;
  Scan scan;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    Found f{0, i, 0, {}};
    if (name.size() > 1 && name[0] == '.' && name.find(kTempMark) != std::string::npos) scan.temps.push_back(name);
    else if (ParseName(name, f.number, f.stem_end, f.time)) found.push_back(f);
    else if (LooksNumbered(name)) scan.odd.push_back(name);
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.number < b.number; });
  for (const Found& f : found) {
    const std::string& name = names[f.name];
    if (scan.stems.empty() || scan.stems.back().number != f.number) {
      scan.stems.push_back({f.number, name.substr(0, f.stem_end), f.time, 0, {}});
    } else if (name.compare(0, f.stem_end, scan.stems.back().stem) != 0) {
      continue;  // a second stem of one number: the first one found is the set
    }
    scan.stems.back().present |= BitOf(set, name, f.stem_end);
    scan.stems.back().names.push_back(name);
  }
  return scan;
}

HistorySet SetOf(const std::string& directory, const MessageSet& set, const Stem& s) {
  HistorySet h;
  h.number = s.number;
  h.stem = s.stem;
  h.time = s.time;
  const std::string dir = Slashed(directory);
  h.record = dir + s.stem + ExtensionOf(set.record);
  for (const std::string& other : set.others) h.others.push_back(dir + s.stem + ExtensionOf(other));
  if (!(s.present & kRecordBit)) h.missing = h.record;
  for (std::size_t i = 0; i < h.others.size(); ++i)
    if (h.missing.empty() && !(s.present & (2u << i))) h.missing = h.others[i];
  return h;
}

// A copy forced to disk, for file systems that cannot link.
bool CopyFile(const std::string& from, const std::string& to, std::string& reason) {
  std::string bytes;
  if (!HistoryReadFile(from, bytes, reason)) return false;
  const int fd = InsideOpenFile(to, O_WRONLY | O_CREAT | O_EXCL, kNewFileMode);
  if (fd < 0) return Fail(reason, to, errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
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
  if (errno == EEXIST) return Fail(reason, to, EEXIST);
  return CopyFile(from, to, reason);
}

// A keeping that was stopped: its temporary files, and the files of a stem
// whose record file never arrived.
void RemoveRemains(const std::string& directory, const Scan& scan) {
  const std::string dir = Slashed(directory);
  for (const std::string& temp : scan.temps) InsideUnlink(dir + temp);
  for (const Stem& s : scan.stems)
    if (!(s.present & kRecordBit))
      for (const std::string& name : s.names) InsideUnlink(dir + name);
}

// The sets with their record file, newest first.
std::vector<const Stem*> Sets(const Scan& scan) {
  std::vector<const Stem*> sets;
  for (auto s = scan.stems.rbegin(); s != scan.stems.rend(); ++s)
    if (s->present & kRecordBit) sets.push_back(&*s);
  return sets;
}

std::string StampOf(const LocalTime& t) {
  return ZeroPaddedDecimal(t.year, 4) + ZeroPaddedDecimal(t.month, 2) + ZeroPaddedDecimal(t.day, 2) + "T" +
         ZeroPaddedDecimal(t.hour, 2) + ZeroPaddedDecimal(t.minute, 2) + ZeroPaddedDecimal(t.second, 2);
}

std::string NumberText(long number) { return ZeroPaddedDecimal(number, kNumberDigits); }

struct Keeping {
  std::vector<std::string> temps;
  ~Keeping() {
    for (const std::string& temp : temps) InsideUnlink(temp);
  }
};

// The current message's files linked (or copied) into the history under
// stem, the record file last. False with reason set (nothing of it stays).
bool KeepAs(const MessageSet& set, const std::string& directory, const std::string& record, const std::string& stem,
            const std::string& tag, std::string& reason) {
  const std::string dir = Slashed(directory);
  std::vector<std::string> sources;
  for (const std::string& other : set.others) sources.push_back(DosResolve(other));
  sources.push_back(record);
  std::vector<std::string> finals;
  for (const std::string& other : set.others) finals.push_back(dir + stem + ExtensionOf(other));
  finals.push_back(dir + stem + ExtensionOf(set.record));

  Keeping keeping;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const std::string temp = TempName(finals[i], kTempMark, tag);
    InsideUnlink(temp);
    // Only the message's own files are kept: never what a link planted in
    // their place leads to.
    struct stat st {};
    if (InsideStatus(sources[i], st) != 0) return Fail(reason, sources[i], errno);
    if (!S_ISREG(st.st_mode)) return Fail(reason, sources[i], S_ISLNK(st.st_mode) ? ELOOP : kNotRegularFile);
    if (!LinkOrCopy(sources[i], temp, reason)) return false;
    keeping.temps.push_back(temp);
  }
  if (InsideSync(directory) != 0) return Fail(reason, directory, errno);
  for (std::size_t i = 0; i < finals.size(); ++i) {
    if (InsideRename(keeping.temps[i], finals[i]) != 0) {
      const int error = errno;
      for (std::size_t j = 0; j < i; ++j) InsideUnlink(finals[j]);
      return Fail(reason, finals[i], error);
    }
  }
  keeping.temps.clear();
  if (InsideSync(directory) != 0) return Fail(reason, directory, errno);
  return true;
}

// --- The index ----------------------------------------------------------------------
//
// What a save needs of the history without listing it (a listing of ten
// thousand sets takes longer than the save itself): the next number, how
// many whole sets there are, the oldest few of them by name, and the stem
// of a keeping under way. It is only ever a shortcut: one that is missing
// or cannot be read is made again from a listing, and so is the list of
// the oldest sets once pruning has used it up. A number is taken (written
// down as the next) before its set is made, so no two sets ever share one.

constexpr const char* kIndexName = "OYEZ.HIX";  // beside the history directory
constexpr std::size_t kOldestKept = 64;
constexpr std::size_t kIndexLimit = 64 * 1024;

struct Index {
  long next = 1;
  long count = 0;
  std::string pending;              // a keeping's stem, while it is made
  std::string pending_tag;         // its temporaries' tag
  std::vector<std::string> oldest;  // the oldest whole sets' stems, oldest first
};

std::string IndexPath(const std::string& directory) {
  std::string dir = directory;
  while (!dir.empty() && dir.back() == '/') dir.pop_back();
  const std::size_t slash = dir.rfind('/');
  return (slash == std::string::npos ? "" : dir.substr(0, slash + 1)) + kIndexName;
}

bool ParseIndex(const std::string& text, Index& index) {
  std::size_t from = 0;
  bool has_next = false, has_count = false;
  while (from < text.size()) {
    const std::size_t end = text.find('\n', from);
    if (end == std::string::npos) return false;
    const std::string line = text.substr(from, end - from);
    from = end + 1;
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos) return false;
    const std::string key = line.substr(0, blank), value = line.substr(blank + 1);
    const char* number_end = nullptr;
    const long number = LeadingDecimal(value.c_str(), &number_end);
    if (key == "next" || key == "count") {
      if (*number_end != '\0' || number < 0) return false;
      (key == "next" ? index.next : index.count) = number;
      (key == "next" ? has_next : has_count) = true;
    } else if (key == "pending") {
      const std::size_t gap = value.find(' ');
      if (gap == std::string::npos) return false;
      index.pending = value.substr(0, gap);
      index.pending_tag = value.substr(gap + 1);
    } else if (key == "oldest") {
      index.oldest.push_back(value);
    } else {
      return false;
    }
  }
  return has_next && has_count && index.next >= 1;
}

bool ReadIndex(const std::string& directory, Index& index) {
  const int fd = InsideOpenFile(IndexPath(directory), O_RDONLY);
  if (fd < 0) return false;
  std::string text;
  if (ReadWholeAndClose(fd, text, kIndexLimit) != 0 || text.size() > kIndexLimit) return false;
  Index read;
  if (!ParseIndex(text, read)) return false;
  index = read;
  return true;
}

bool WriteIndex(const std::string& directory, const Index& index, std::string& reason) {
  std::string text = "next " + std::to_string(index.next) + "\ncount " + std::to_string(index.count) + "\n";
  if (!index.pending.empty()) text += "pending " + index.pending + " " + index.pending_tag + "\n";
  for (const std::string& stem : index.oldest) text += "oldest " + stem + "\n";
  std::string why;
  if (ReplaceFile(IndexPath(directory), text, true, why)) return true;
  reason = IndexPath(directory) + ": " + why;
  return false;
}

// The index made again from a listing, the remains of a stopped keeping
// removed on the way.
Index Rebuild(const std::string& directory, const MessageSet& set, long at_least_next) {
  const Scan scan = ScanDirectory(directory, set);
  RemoveRemains(directory, scan);
  Index index;
  const std::vector<const Stem*> sets = Sets(scan);
  index.count = static_cast<long>(sets.size());
  index.next = std::max(at_least_next, sets.empty() ? 1 : sets.front()->number + 1);
  for (auto s = sets.rbegin(); s != sets.rend() && index.oldest.size() < kOldestKept; ++s)
    index.oldest.push_back((*s)->stem);
  return index;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return InsideStatus(path, st) == 0;
}

// A keeping that was stopped: the set it was making counts if its record
// file got there (it goes last), else whatever it left goes.
void SettlePending(const std::string& directory, const MessageSet& set, Index& index) {
  if (index.pending.empty()) return;
  const std::string dir = Slashed(directory);
  std::vector<std::string> files;
  for (const std::string& other : set.others) files.push_back(index.pending + ExtensionOf(other));
  const std::string record = index.pending + ExtensionOf(set.record);
  if (Exists(dir + record)) {
    ++index.count;
    if (index.oldest.size() < kOldestKept && index.oldest.size() + 1 >= static_cast<std::size_t>(index.count))
      index.oldest.push_back(index.pending);
  } else {
    files.push_back(record);
    for (const std::string& file : files) InsideUnlink(dir + file);
  }
  for (const std::string& file : files) InsideUnlink(TempName(dir + file, kTempMark, index.pending_tag));
  InsideUnlink(TempName(dir + record, kTempMark, index.pending_tag));
  index.pending.clear();
}

// The oldest whole set of the index removed, record file first; one that
// is gone already (removed by hand) counts as removed.
bool RemoveOldest(const std::string& directory, const MessageSet& set, Index& index, std::string& reason) {
  const std::string dir = Slashed(directory);
  const std::string stem = index.oldest.front();
  index.oldest.erase(index.oldest.begin());
  std::vector<std::string> files{stem + ExtensionOf(set.record)};
  for (const std::string& other : set.others) files.push_back(stem + ExtensionOf(other));
  for (const std::string& file : files)
    if (InsideUnlink(dir + file) != 0 && errno != ENOENT) return Fail(reason, dir + file, errno);
  --index.count;
  return true;
}

// Down to keep whole sets, the oldest first.
bool PruneByIndex(const std::string& directory, const MessageSet& set, Index& index, int keep,
                  std::string& reason) {
  bool removed = false;
  while (index.count > keep) {
    if (index.oldest.empty()) {
      index = Rebuild(directory, set, index.next);
      if (index.count <= keep || index.oldest.empty()) break;
    }
    if (!RemoveOldest(directory, set, index, reason)) return false;
    removed = true;
  }
  if (removed && InsideSync(directory) != 0) return Fail(reason, directory, errno);
  return true;
}

}  // namespace

std::vector<HistorySet> HistoryList(const std::string& directory, const MessageSet& set,
                                    std::vector<std::string>* odd_names) {
  const Scan scan = ScanDirectory(directory, set);
  if (odd_names) odd_names->insert(odd_names->end(), scan.odd.begin(), scan.odd.end());
  std::vector<HistorySet> sets;
  for (const Stem* s : Sets(scan)) sets.push_back(SetOf(directory, set, *s));
  return sets;
}

bool HistoryListable(const std::string& directory, std::string& reason) {
  std::vector<std::string> names;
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

bool HistoryKeep(MessageStoreHold& hold, const std::string& directory, long& kept, std::string& reason,
                 int then_keep) {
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
  Index index;
  if (!ReadIndex(directory, index)) index = Rebuild(directory, set, 1);
  SettlePending(directory, set, index);
  // The number is taken before the set is made.
  const long number = index.next;
  LocalTime written{};
  HistoryFileTime(record, written);
  index.next = number + 1;
  index.pending = NumberText(number) + "-" + StampOf(written);
  index.pending_tag = TempTag();
  if (!WriteIndex(directory, index, reason)) return false;
  const bool made = KeepAs(set, directory, record, index.pending, index.pending_tag, reason);
  if (made) {
    ++index.count;
    if (index.oldest.size() < kOldestKept && index.oldest.size() + 1 >= static_cast<std::size_t>(index.count))
      index.oldest.push_back(index.pending);
    kept = number;
  }
  index.pending.clear();
  std::string pruned;
  const bool pruned_ok = !made || then_keep < 1 || PruneByIndex(directory, set, index, then_keep, pruned);
  std::string written_why;
  const bool index_ok = WriteIndex(directory, index, written_why);
  if (!made) return false;
  if (!pruned_ok || !index_ok) {
    reason = pruned_ok ? written_why : pruned;
    return false;
  }
  return true;
}

bool HistoryPrune(MessageStoreHold& hold, const std::string& directory, int keep, std::string& reason) {
  if (!hold.HeldForWriting()) return Fail(reason, hold.set().lock, ENOLCK);
  Index index = Rebuild(directory, hold.set(), 1);
  Index read;
  if (ReadIndex(directory, read)) index.next = std::max(index.next, read.next);
  if (!PruneByIndex(directory, hold.set(), index, keep, reason)) return false;
  struct stat st {};
  return InsideStatus(directory, st) != 0 || WriteIndex(directory, index, reason);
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
