// A display file cut into lines: up to a line end or 255 bytes, a full line
// of ANSI or AVATAR text split before a code it would cut in two, and lines
// taken in place from the read buffer where they lie whole inside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

// Back to the file's first byte with nothing carried; a file that cannot
// be read again ends the run.
void RewindDisplayFile(DisplayReader& r);
