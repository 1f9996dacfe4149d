// What the launcher needs of Linux: a look at an inherited descriptor and at
// directories, where its own binary lives, and the exec that turns the
// launcher into the door. (Its files are written with ReplaceFile.)
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// True when fd is an open descriptor of this process.
bool LaunchDescriptorOpen(int fd);

// True when fd is a line a caller can be on: a socket or a terminal (a
// regular file or a pipe is none).
bool LaunchDescriptorIsLine(int fd);

// True when fd is a TCP socket whose peer is on a loopback address
// (127.0.0.0/8, ::1, or an IPv4 loopback address mapped into IPv6).
bool LaunchPeerIsLoopback(int fd);

// When the file was last modified, in nanoseconds since the epoch; false
// when it cannot be seen.
bool LaunchModifiedTime(const std::string& path, std::int64_t& ns);

// The names in a directory, "." and ".." left out. False with the system's
// reason when it cannot be read.
bool LaunchListDirectory(const std::string& dir, std::vector<std::string>& names, std::string& error);

// Creates the directory and any missing parents, with the modes the umask
// leaves of 0777. False with the reason.
bool LaunchMakeDirectories(const std::string& dir, std::string& error);

// Writes each file (a name and its bytes) whole into base_dir + inside_dir:
// base_dir is the sysop's (the door's directory, or --node-dir), taken as
// given; inside_dir ("" or "nodes/4/") is made in it component by component
// and never through a link, as every path inside the door's directory is
// (a link planted as nodes/ or nodes/4/ is refused). False with the path
// and the reason.
bool LaunchWriteFiles(const std::string& base_dir, const std::string& inside_dir,
                      const std::vector<std::pair<std::string, std::string>>& files, std::string& error);

// The absolute form of path (against the current directory), "" when it
// cannot be had.
std::string LaunchAbsolute(const std::string& path);

// The directory of the running program's own binary, with its trailing
// "/", or "" when it cannot be found.
std::string LaunchSelfDirectory();

// The path of an executable named name: beside_dir + name when that is an
// executable file, else the first match on PATH; "" when there is none.
std::string LaunchFindProgram(const std::string& name, const std::string& beside_dir);

// Changes to dir, sets the environment entries (NAME, VALUE) and replaces
// the process with program and its arguments (argv[0] included). Returns
// only on failure, with the reason.
std::string LaunchExec(const std::string& dir, const std::string& program, const std::vector<std::string>& argv,
                       const std::vector<std::pair<std::string, std::string>>& env);
