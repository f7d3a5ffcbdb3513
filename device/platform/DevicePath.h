// Opening an absolute path of the handheld on the machine that runs the
// device updater: itself on the handheld, beneath the device root on a host.
#pragma once

#include <sys/types.h>

// As open(2) with flags and mode; -1 on failure. On a host the path never
// leads out of the device root: no link is followed, a file with a second
// name is refused, and what could block (a FIFO, a socket, a device) is not
// opened.
int openDevicePath(const char* handheldPath, int flags, mode_t mode = 0);
