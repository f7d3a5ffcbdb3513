// What the host platform does instead of touching the machine: it serves the
// handheld's files from a device root and writes one line per call to a log
// there, which the simulator reads.
#pragma once

#include <sys/types.h>

#include <string>

// The device root named by ROMWRIGHT_DEVICE_ROOT, without a trailing slash;
// empty when none is named.
std::string deviceRoot();

// Opens path beneath the device root (openBeneath()); -1 without one.
int openBeneathDeviceRoot(const std::string& path, int flags, mode_t mode = 0);

// One line of the platform log from one of its formats (printf's).
std::string platformLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Appends the line to <device root>/platform.log in one write, so lines from
// one process never interleave; does nothing without a device root.
void recordPlatformCall(const std::string& line);
