// Files of the device root, opened so that no path and no link in the root
// can lead out of it: the simulated handheld's files are anyone's to plant.
#pragma once

#include <sys/types.h>

#include <string>

// Opens path (taken relative to the device root, a leading slash or not) as
// open(2) would; -1 without a device root, for a path that leads out of it,
// or on any other failure.
int openBeneathDeviceRoot(const std::string& path, int flags, mode_t mode = 0);
