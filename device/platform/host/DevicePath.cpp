#include "DevicePath.h"

#include <cstdlib>

// The simulated handheld names its device root in the environment; without one
// a path resolves below a folder that does not exist, so nothing real is touched.
std::string resolveDevicePath(const char* handheldPath) {
    const char* root = std::getenv("ROMWRIGHT_DEVICE_ROOT");
    std::string base = (root && *root) ? root : "/nonexistent-device-root";
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + handheldPath;
}
