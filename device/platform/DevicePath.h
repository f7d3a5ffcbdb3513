// Where an absolute path of the handheld lies on the machine that runs the
// device updater: itself on the handheld, below the device root on a host.
#pragma once

#include <string>

std::string resolveDevicePath(const char* handheldPath);
