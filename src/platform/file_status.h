// The status of an open file, for every look the door takes at one.
#pragma once

#include <sys/stat.h>

// As fstat(): 0, or -1 with errno set.
int FileStatus(int fd, struct stat& st);
