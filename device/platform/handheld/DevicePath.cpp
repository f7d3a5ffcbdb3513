#include "device/platform/DevicePath.h"

#include <fcntl.h>

int openDevicePath(const char* handheldPath, int flags, mode_t mode) { return ::open(handheldPath, flags, mode); }
