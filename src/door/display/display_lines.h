// A display file cut into lines: up to a line end or 255 bytes, a full line
// of ANSI or AVATAR text split before a code it would cut in two, and lines
// taken in place from the read buffer where they lie whole inside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "os/dos_files.h"
#include "util/bounded_text.h"
#include "util/line_end_search.h"

// One file being read: the reader, the line being put together (its
// storage kept from line to line), and the tail of a split line that
// begins the next one.
struct DisplayReader {
  DosReader file;
  std::string name;
  std::uint8_t mode = 0;  // 0 plain, 1 ANSI, 2 AVATAR
  std::string line;
  bool ended = false;
  Text carried;
};

// Opened with a read buffer large enough that a long file costs few reads;
// false, with no reason made, when the file does not open.
bool OpenDisplayFile(DisplayReader& r, const std::string& name, std::uint8_t mode);

// Bytes of the file's size at opening not yet taken, or a carried part.
bool MoreLines(const DisplayReader& r);

// The bytes of the file buffered and not yet taken, at most what is left of
// the size it had when opened: none at its end. A file that shrinks while
// it is shown simply ends; a read that fails ends the run.
std::size_t Buffered(DisplayReader& r, const char** data);

// The next line into r.line and r.ended: up to a line end (not kept) or 255
// bytes, then split when it is a full line of codes.
void ReadLine(DisplayReader& r);

// The length, line end included, of a line that starts at data[at] and ends
// with a line end inside data[at, n); 0 when it does not. Only for a line
// with no carried part before it.
std::size_t EndedLineLength(CrLfScanner& scan, const char* data, std::size_t at, std::size_t n,
                            std::uint8_t mode);

// The line ends of a file followed a piece at a time as ReadLine cuts its
// lines: a line ends at its first CR LF or LF CR, so in a run of CR and LF
// bytes the pairs are taken from the run's start. Sure while no line, its
// pair included, has been over 255 bytes (a longer one is cut where no
// pair may be); AVATAR text is never sure (a code's arguments may hold a
// pair).
struct LineEndWalk {
  bool sure = true;
  std::int64_t pairs = 0;       // lines ended so far
  std::int64_t line_start = 0;  // where the line being walked began
  std::int64_t lone = -1;       // a CR or LF in no pair (yet): where it stands
  char lone_byte = 0;
};

// Where lines of a file began, as they were noted (each line, or the last
// of a run of them), kept at three spacings: the last 64 noted, every 64th
// of the last 4,096 and every 4,096th of the last 262,144.
class LineStarts {
 public:
  static constexpr int kLevels = 3;
  void Note(std::int64_t offset) {
    const std::uint64_t line = noted_++;
    at_[0][line % kKept] = offset;
    if (line % kKept == 0) NoteSpaced(line / kKept, offset);
  }
  // Where a line began some 64 to the power of level + 1 notes before the
  // last one; -1 when there were not so many.
  std::int64_t Back(int level) const;

 private:
  static constexpr std::uint64_t kKept = 64;
  void NoteSpaced(std::uint64_t line, std::int64_t offset);
  std::int64_t at_[kLevels][kKept] = {};
  std::uint64_t noted_ = 0;
};

// The LF CR pairs that end lines, as a walk finds them: one by one, by the
// offset of each LF, and by the chunks of 256 bytes (the offset of each
// chunk's first byte) whose every CR and LF belongs to one.
struct LfCrPairs {
  std::vector<std::int64_t> lfs;
  std::vector<std::int64_t> chunks;
  void clear() {
    lfs.clear();
    chunks.clear();
  }
};

// Walks data[0, n), standing at `base` in the file: each line end counted,
// where lines begin noted, and each LF CR pair added to lf_cr. Stops at a
// line that makes it unsure. Before `coarse_before`, a run of lines may be
// noted once for every 256 bytes.
void WalkLineEnds(LineEndWalk& walk, const char* data, std::size_t n, std::int64_t base, std::int64_t coarse_before,
                  LineStarts& starts, LfCrPairs& lf_cr);

// To byte `offset` of the file (0: its first), where a line begins, with
// nothing carried; a file that cannot be read there ends the run.
void SeekDisplayFile(DisplayReader& r, std::int64_t offset);
