// Paths inside the door's directory, which every user of the door's group
// may write into: whatever is planted there (a symbolic link, a FIFO, a
// device, a directory where a file belongs) must never lead the door, the
// launcher or the sysop's tool elsewhere, block them, or be written
// through.
//
// A relative path is walked from base (the working directory, which is the
// door's directory, by default): every directory on the way is opened with
// O_NOFOLLOW and O_DIRECTORY, and the last component is looked at without
// following it. An absolute path is what the sysop named on a command line
// (a node directory, a screen file): its directory is taken as given, its
// last component still not followed.
//
// On a failure errno says why: ELOOP for a symbolic link (never followed),
// kNotRegularFile for a FIFO, a device or a socket where a file belongs,
// EISDIR and ENOTDIR for a directory or a file in the wrong place, or the
// system's own reason.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

// errno for a file that is not a regular file, beyond the system's numbers.
inline constexpr int kNotRegularFile = 0x4f59;

// Opens a regular file: flags as open()'s (O_CREAT, O_EXCL, O_APPEND...),
// with O_NOFOLLOW, O_CLOEXEC and O_NOCTTY added; never blocks on a FIFO
// (opened with O_NONBLOCK, which is taken off again once the file is found
// to be regular, unless flags ask for it). The descriptor, or -1.
int InsideOpenFile(const std::string& path, int flags, mode_t mode = 0666, int base = AT_FDCWD);

// Opens a directory ("" and "." are base itself). The descriptor, or -1.
int InsideOpenDirectory(const std::string& path, int base = AT_FDCWD);

// Makes a directory with the modes the umask leaves of mode; one that is
// already there (a real directory, not a link to one) is fine. 0, or -1.
int InsideMakeDirectory(const std::string& path, mode_t mode = 0777, int base = AT_FDCWD);

// lstat() of the path's last component, its directories walked as above.
int InsideStatus(const std::string& path, struct stat& st, int base = AT_FDCWD);

// rename() and unlink() of the last components: a symbolic link there is
// the link itself, never its target. 0, or -1.
int InsideRename(const std::string& from, const std::string& to, int base = AT_FDCWD);
int InsideUnlink(const std::string& path, int base = AT_FDCWD);
// A hard link to the file itself (a symbolic link is never followed).
int InsideLink(const std::string& from, const std::string& to, int base = AT_FDCWD);

// The names in a directory, "." and ".." left out; false when it cannot be
// opened or read.
bool InsideList(const std::string& directory, std::vector<std::string>& names, int base = AT_FDCWD);

// fsync() of a directory, so that the renames and removals in it are on
// the disk. 0, or -1.
int InsideSync(const std::string& directory, int base = AT_FDCWD);
