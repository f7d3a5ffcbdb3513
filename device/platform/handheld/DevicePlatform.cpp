#include "device/platform/DevicePlatform.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

#include "device/platform/HandheldMemory.h"

// The handheld kernel maps both windows into every process at these addresses.
const volatile unsigned char* firmwareVersionRecord() {
    return reinterpret_cast<const volatile unsigned char*>(handheldVersionRecordAddress);
}

unsigned char* handOffWindow() { return reinterpret_cast<unsigned char*>(handheldHandOffWindowAddress); }

void runShellCommand(const char* command) { (void)std::system(command); }

void deviceIoctl(const char* devicePath, int openFlags, unsigned long request, unsigned long argument) {
    // If the open fails, fd is -1 and both later calls merely fail with EBADF.
    int fd = ::open(devicePath, openFlags);
    (void)::ioctl(fd, request, argument);
    ::close(fd);
}
