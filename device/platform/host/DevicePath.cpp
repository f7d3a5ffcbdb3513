#include "DevicePath.h"

#include "BeneathRoot.h"
#include "HostRecord.h"

// Every handheld path the updater uses is recorded, so a test can tell which
// files a run looked at.
int openDevicePath(const char* handheldPath, int flags, mode_t mode) {
    recordPlatformCall(std::string("access ") + handheldPath);
    return openBeneathDeviceRoot(handheldPath, flags, mode);
}
