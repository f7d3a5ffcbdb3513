#include "DevicePath.h"

std::string resolveDevicePath(const char* handheldPath) { return handheldPath; }
