// The names in a directory, for every listing the door and its tools make.
#pragma once

#include <string>
#include <vector>

// Appends the names that directory ("" for the current one) holds, "." and
// ".." left out, in the order the file system gives them; false, with
// errno set, when it cannot be read. A relative directory is opened as
// every path inside the door's directory is (inside_path.h): never through
// a symbolic link.
bool ListDirectory(const std::string& directory, std::vector<std::string>& names);

// The same for a directory open on fd, which stays open.
bool ListDirectoryAt(int fd, std::vector<std::string>& names);
