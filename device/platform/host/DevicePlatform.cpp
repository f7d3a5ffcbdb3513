#include "device/platform/DevicePlatform.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "device/containment/BeneathRoot.h"
#include "device/platform/HandheldMemory.h"
#include "device/platform/host/HostRecord.h"
#include "cmake/SystemFacts.h"

// The simulator keeps the flash content and the hand-off window as files in
// the device root. They are mapped where the kernel chooses: the updater only
// reads and writes through the pointers, and the handheld's own addresses may
// be taken on the host (AddressSanitizer reserves that range).
namespace {
using facts::flashFile;
using facts::windowFile;
const unsigned long pageSize = 0x1000UL;

void* mapFile(int fd, unsigned long length, int prot, off_t offset) {
    void* got = ::mmap(nullptr, length, prot, MAP_SHARED, fd, offset);
    return got == MAP_FAILED ? nullptr : got;
}

const volatile unsigned char* mapVersionRecord() {
    int fd = openBeneathDeviceRoot(flashFile, O_RDONLY);
    struct stat info;
    void* mapped = nullptr;
    // Past the end of the file a mapped page faults; a short flash has no record.
    if (fd >= 0 && ::fstat(fd, &info) == 0 &&
        static_cast<unsigned long>(info.st_size) >= handheldVersionRecordFlashOffset + pageSize)
        mapped = mapFile(fd, pageSize, PROT_READ, handheldVersionRecordFlashOffset);
    if (fd >= 0)
        ::close(fd);
    if (!mapped)
        std::fprintf(stderr, "romwright: no simulated flash at %s%s\n", deviceRoot().c_str(), flashFile);
    return static_cast<const volatile unsigned char*>(mapped);
}

unsigned char* mapHandOffWindow() {
    int fd = openBeneathDeviceRoot(windowFile, O_RDWR | O_CREAT, 0644);
    void* mapped = nullptr;
    struct stat info;
    if (fd >= 0 && ::fstat(fd, &info) == 0 &&
        (static_cast<unsigned long>(info.st_size) >= handheldHandOffWindowSize ||
         ::ftruncate(fd, handheldHandOffWindowSize) == 0))
        mapped = mapFile(fd, handheldHandOffWindowSize, PROT_READ | PROT_WRITE, 0);
    if (fd >= 0)
        ::close(fd);
    if (!mapped)
        std::fprintf(stderr, "romwright: cannot map the hand-off window %s%s\n", deviceRoot().c_str(), windowFile);
    return static_cast<unsigned char*>(mapped);
}
} // namespace

// Mapped on first use and kept for the life of the process, as the kernel's are.
const volatile unsigned char* firmwareVersionRecord() {
    static const volatile unsigned char* record = mapVersionRecord();
    return record;
}

unsigned char* handOffWindow() {
    static unsigned char* window = mapHandOffWindow();
    return window;
}

void runShellCommand(const char* command) { recordPlatformCall(platformLine(facts::systemLine, command)); }

void deviceIoctl(const char* devicePath, int openFlags, unsigned long request, unsigned long argument) {
    recordPlatformCall(platformLine(facts::ioctlLine, devicePath, openFlags, request, argument));
}
