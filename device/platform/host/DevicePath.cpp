#include "device/platform/DevicePath.h"

#include "device/containment/BeneathRoot.h"
#include "device/platform/host/HostRecord.h"
#include "cmake/SystemFacts.h"

// Every handheld path the updater uses is recorded, so a test can tell which
// files a run looked at.
int openDevicePath(const char* handheldPath, int flags, mode_t mode) {
    recordPlatformCall(platformLine(facts::accessLine, handheldPath));
    return openBeneathDeviceRoot(handheldPath, flags, mode);
}
