// Files as the door names them: capitals, matched case-blind.
//
// Opening an existing file looks for the exact name first, then for a
// case-insensitive match in the same directory (sysops often have
// oyezmenu.ans). New files get the name exactly as given. Bytes are read
// and written as they are.
#pragma once

#include <cstdint>
#include <string>

// The path to open for an existing file: the exact name when it exists,
// else the first case-insensitive match of its last component, else the
// name unchanged (so that the open fails with "not found").
std::string DosResolve(const std::string& name);

// True when the name is not empty and names a regular file that opens for
// reading.
bool DosFileOpens(const std::string& name);

// True when the name (in any case) names something, of whatever kind, whether
// or not it can be opened.
bool DosFileExists(const std::string& name);

// True when the name is not empty and names a directory (a link to one
// counts).
bool DosIsDirectory(const std::string& name);

// A buffered byte reader over one file.
struct DosReader {
  int fd = -1;
  std::int64_t size = 0;   // size in bytes when opened
  std::int64_t read = 0;   // bytes handed out so far
  std::string buffer;       // its whole size is room; the first `filled` bytes are read
  std::size_t filled = 0;
  std::int64_t buffer_at = 0;  // where in the file the buffer's bytes begin
  std::size_t pos = 0;
  bool changed = false;    // the buffer's bytes were changed in place
  std::string error;       // the system's reason when a call failed
};

// Opens a regular file for reading (a directory does not open). False with
// reader.error set when it cannot be opened.
bool DosOpenRead(DosReader& reader, const std::string& name, std::size_t buffer_size = 5000);
// As DosOpenRead for a caller that goes on to another name when the file
// does not open and shows no reason: a failure leaves reader.error empty
// (the system's texts are tables that nothing else in a call reads).
bool DosTryOpenRead(DosReader& reader, const std::string& name, std::size_t buffer_size);
// The next byte, or -1 at the end of the file or on a read error (then
// reader.error is set).
int DosReadByte(DosReader& reader);
// The bytes buffered and not yet handed out, to be looked at in place (more
// are read when none are left): their count, 0 at the end of the file or on
// a read error (then reader.error is set). DosSkip hands out count of them.
std::size_t DosPeek(DosReader& reader, const char** data);
void DosSkip(DosReader& reader, std::size_t count);
// The bytes DosPeek last handed out, to be changed in place; the reader
// then reads them again after a seek back to them.
char* DosChangePeeked(DosReader& reader);
// To byte `offset` (0 up to the size), to be read from there; the size
// stays what it was when the file was opened. Bytes the buffer still holds
// unchanged are handed out again without reading them again. False with
// reader.error set when the file cannot be read from there.
bool DosSeek(DosReader& reader, std::int64_t offset);
// Back to the first byte (DosSeek to 0).
bool DosRewind(DosReader& reader);
void DosClose(DosReader& reader);

// Reads up to count bytes from the start of a file. False with error set
// when the file cannot be opened or read; a short file gives fewer bytes.
bool DosReadHead(const std::string& name, std::size_t count, std::string& out, std::string& error);
