#include "DevicePath.h"

#include "HostRecord.h"

// Every handheld path the updater uses is recorded, so a test can tell which
// files a run looked at. Without a device root a path resolves below a folder
// that does not exist, so nothing real is touched.
std::string resolveDevicePath(const char* handheldPath) {
    recordPlatformCall(std::string("access ") + handheldPath);
    std::string base = deviceRoot();
    if (base.empty())
        base = "/nonexistent-device-root";
    return base + handheldPath;
}
