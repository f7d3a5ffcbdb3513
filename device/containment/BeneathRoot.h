// Files beneath a folder, opened so that no path and no link in it can lead
// out of it: the simulated handheld's files are anyone's to plant. Used by the
// host platform and by the stand-in for the handheld's kernel.
#pragma once

#include <sys/types.h>

#include <string>

// Opens path (taken relative to the folder rootFd names, a leading slash or
// not) as open(2) would, but never blocks, follows no symbolic link (inside
// the root or out of it) and opens only a folder or a regular file that has
// no other name; -1 with errno otherwise. O_TRUNC truncates only what passed.
// rootFd is the caller's, opened with O_PATH | O_DIRECTORY.
int openBeneath(int rootFd, const std::string& path, int flags, mode_t mode = 0);
