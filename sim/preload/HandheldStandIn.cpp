// Preloaded into the handheld's own program when the simulated handheld runs
// it under an emulated ARM CPU: the kernel and shell of the handheld, served
// from the device root named by ROMWRIGHT_DEVICE_ROOT.
//   - before main, the flash's version record page and the hand-off window are
//     mapped from the device root's files at the handheld's own addresses;
//   - opens of the handheld's files and devices land below the device root,
//     and no path or link there leads out of it: no link is followed, a file
//     with a second name is refused, nothing opened can block (as on the host
//     platform);
//   - shell commands and device ioctls are written to the device root's
//     platform.log, in the host platform's lines, and never run.
// Nothing here reaches this machine's devices or shell.

// The open calls are defined here under both their names, which large-file
// names would fold into one; the files below the root are opened with large-file
// support all the same (BeneathRoot.cpp).
#undef _FILE_OFFSET_BITS

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "device/containment/BeneathRoot.h"
#include "device/platform/HandheldMemory.h"
#include "cmake/SystemFacts.h"

namespace {

using facts::flashFile;
using facts::platformLog;
using facts::windowFile;
const unsigned long pageSize = 0x1000UL;
const size_t pathLimit = 4096;
const size_t lineLimit = pathLimit + 128; // a path and the words around it

enum class Kind { File, Device };
struct HandheldPath {
    const char* path;
    bool isFolder; // true: everything below it
    Kind kind;
};
const HandheldPath handheldPaths[] = {
    {facts::apmStatusFile, false, Kind::File}, {"/home/root/", true, Kind::File},
    {"/lib/modules/", true, Kind::File},       {facts::framebufferDevice, false, Kind::Device},
    {facts::apmDevice, false, Kind::Device},
};

char deviceRoot[pathLimit];

// Device files the program holds open, for the ioctl lines.
struct OpenDevice {
    int fd;
    int flags;
    const char* path;
};
OpenDevice openDevices[16];

template <typename F> F realFunction(const char* name) { return reinterpret_cast<F>(dlsym(RTLD_NEXT, name)); }

using OpenFunction = int (*)(const char*, int, ...);
using FopenFunction = FILE* (*)(const char*, const char*);

int realOpen(const char* path, int flags, mode_t mode) {
    static OpenFunction open = realFunction<OpenFunction>("open");
    return open(path, flags, mode);
}

// Opens a handheld path's copy beneath the device root; -1 with errno when
// there is no device root, or the path or a link in it leads out of the root.
int openInRoot(const char* path, int flags, mode_t mode) {
    int rootFd = deviceRoot[0] ? realOpen(deviceRoot, O_PATH | O_DIRECTORY | O_CLOEXEC, 0) : -1;
    if (rootFd < 0) {
        errno = ENOENT;
        return -1;
    }
    int fd = openBeneath(rootFd, path, flags, mode);
    int openError = errno;
    close(rootFd);
    errno = openError;
    return fd;
}

const HandheldPath* handheldPath(const char* path) {
    if (!path)
        return nullptr;
    for (const HandheldPath& entry : handheldPaths) {
        size_t length = strlen(entry.path);
        if (entry.isFolder ? strncmp(path, entry.path, length) == 0 : strcmp(path, entry.path) == 0)
            return &entry;
    }
    return nullptr;
}

void record(const char* line) {
    int fd = openInRoot(platformLog, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    char text[lineLimit + 1];
    int length = snprintf(text, sizeof text, "%s\n", line);
    if (length > 0 && static_cast<size_t>(length) < sizeof text)
        (void)write(fd, text, length);
    close(fd);
}

// As the host platform notes every handheld file the program looks at.
void recordAccess(const char* path) {
    char line[lineLimit];
    snprintf(line, sizeof line, facts::accessLine, path);
    record(line);
}

// Opens the device root's copy of a handheld path: a file as it is, a device
// as a plain stand-in file, noted for its ioctls. -1 with errno otherwise.
int openHandheld(const HandheldPath& entry, const char* path, int flags, mode_t mode) {
    if (entry.kind == Kind::File) {
        recordAccess(path);
        return openInRoot(path, flags, mode);
    }
    char folder[sizeof deviceRoot + 8];
    snprintf(folder, sizeof folder, "%s/dev", deviceRoot);
    (void)mkdir(folder, 0755);
    int fd = openInRoot(path, flags | O_CREAT, 0644);
    if (fd < 0)
        return -1;
    for (OpenDevice& slot : openDevices)
        if (!slot.path) {
            slot = {fd, flags, entry.path};
            break;
        }
    return fd;
}

void* mapFile(const char* relative, unsigned long address, unsigned long length, unsigned long offset, bool writable) {
    int fd = openInRoot(relative, (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC, 0);
    struct stat info;
    void* mapped = MAP_FAILED;
    // Past the end of the file a mapped page faults.
    if (fd >= 0 && fstat(fd, &info) == 0 && static_cast<unsigned long>(info.st_size) >= offset + length)
        mapped = mmap(reinterpret_cast<void*>(address), length, writable ? PROT_READ | PROT_WRITE : PROT_READ,
                      MAP_SHARED | MAP_FIXED_NOREPLACE, fd, static_cast<off_t>(offset));
    if (fd >= 0)
        close(fd);
    if (mapped != MAP_FAILED && mapped != reinterpret_cast<void*>(address)) {
        munmap(mapped, length);
        mapped = MAP_FAILED;
    }
    if (mapped == MAP_FAILED) {
        fprintf(stderr, "handheld stand-in: cannot map %s%s at 0x%08lx\n", deviceRoot, relative, address);
        return nullptr;
    }
    return mapped;
}

// The program reads and writes both windows without asking, as the handheld
// kernel always maps them: without them it must not start at all.
__attribute__((constructor)) void standIn() {
    const char* root = getenv("ROMWRIGHT_DEVICE_ROOT");
    if (!root || !*root || strlen(root) >= sizeof deviceRoot) {
        fputs("handheld stand-in: ROMWRIGHT_DEVICE_ROOT names no device root\n", stderr);
        _exit(70);
    }
    strcpy(deviceRoot, root);
    for (size_t end = strlen(deviceRoot); end > 1 && deviceRoot[end - 1] == '/';)
        deviceRoot[--end] = '\0';
    if (!mapFile(flashFile, handheldVersionRecordAddress, pageSize, handheldVersionRecordFlashOffset, false) ||
        !mapFile(windowFile, handheldHandOffWindowAddress, handheldHandOffWindowSize, 0, true))
        _exit(70);
}

// open(2)'s flags for an fopen mode ("r", "w+", "ae", ...).
int openFlagsOf(const char* mode) {
    int flags = strchr(mode, '+') ? O_RDWR : (mode[0] == 'r' ? O_RDONLY : O_WRONLY);
    if (mode[0] == 'w')
        flags |= O_CREAT | O_TRUNC;
    else if (mode[0] == 'a')
        flags |= O_CREAT | O_APPEND;
    if (strchr(mode, 'x'))
        flags |= O_EXCL;
    if (strchr(mode, 'e'))
        flags |= O_CLOEXEC;
    return flags;
}

// A stream on the device root's copy of a handheld file; devices are not
// opened as streams.
FILE* fopenHandheld(FopenFunction fopen, const char* path, const char* mode) {
    const HandheldPath* entry = handheldPath(path);
    if (!entry)
        return fopen(path, mode);
    if (entry->kind != Kind::File) {
        errno = ENOENT;
        return nullptr;
    }
    recordAccess(path);
    int fd = openInRoot(path, openFlagsOf(mode), 0666);
    FILE* stream = fd < 0 ? nullptr : fdopen(fd, mode);
    if (fd >= 0 && !stream)
        close(fd);
    return stream;
}

bool takesMode(int flags) { return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE; }

// The open calls' optional third argument, read only where the flags say it is there.
#define ROMWRIGHT_MODE_ARGUMENT(flags)                                                                                 \
    mode_t mode = 0;                                                                                                   \
    if (takesMode(flags)) {                                                                                            \
        va_list arguments;                                                                                             \
        va_start(arguments, flags);                                                                                    \
        mode = static_cast<mode_t>(va_arg(arguments, int));                                                            \
        va_end(arguments);                                                                                             \
    }

} // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    ROMWRIGHT_MODE_ARGUMENT(flags)
    if (const HandheldPath* entry = handheldPath(path))
        return openHandheld(*entry, path, flags, mode);
    return realOpen(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    ROMWRIGHT_MODE_ARGUMENT(flags)
    if (const HandheldPath* entry = handheldPath(path))
        return openHandheld(*entry, path, flags, mode);
    static OpenFunction open64 = realFunction<OpenFunction>("open64");
    return open64(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
    ROMWRIGHT_MODE_ARGUMENT(flags)
    if (const HandheldPath* entry = handheldPath(path))
        return openHandheld(*entry, path, flags, mode);
    using OpenatFunction = int (*)(int, const char*, int, ...);
    static OpenatFunction openat = realFunction<OpenatFunction>("openat");
    return openat(folder, path, flags, mode);
}

// A program built with large-file support calls this for openat.
int openat64(int folder, const char* path, int flags, ...) {
    ROMWRIGHT_MODE_ARGUMENT(flags)
    if (const HandheldPath* entry = handheldPath(path))
        return openHandheld(*entry, path, flags, mode);
    using OpenatFunction = int (*)(int, const char*, int, ...);
    static OpenatFunction openat64 = realFunction<OpenatFunction>("openat64");
    return openat64(folder, path, flags, mode);
}

FILE* fopen(const char* path, const char* mode) {
    static FopenFunction fopen = realFunction<FopenFunction>("fopen");
    return fopenHandheld(fopen, path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
    static FopenFunction fopen64 = realFunction<FopenFunction>("fopen64");
    return fopenHandheld(fopen64, path, mode);
}

int close(int fd) {
    for (OpenDevice& slot : openDevices)
        if (slot.path && slot.fd == fd)
            slot = {};
    using CloseFunction = int (*)(int);
    static CloseFunction close = realFunction<CloseFunction>("close");
    return close(fd);
}

int ioctl(int fd, unsigned long request, ...) {
    va_list arguments;
    va_start(arguments, request);
    unsigned long argument = va_arg(arguments, unsigned long);
    va_end(arguments);
    for (const OpenDevice& slot : openDevices)
        if (slot.path && slot.fd == fd) {
            char line[160];
            snprintf(line, sizeof line, facts::ioctlLine, slot.path, slot.flags, request, argument);
            record(line);
            return 0;
        }
    using IoctlFunction = int (*)(int, unsigned long, ...);
    static IoctlFunction ioctl = realFunction<IoctlFunction>("ioctl");
    return ioctl(fd, request, argument);
}

int system(const char* command) {
    if (!command)
        return 0; // "no shell here"
    char line[lineLimit];
    snprintf(line, sizeof line, facts::systemLine, command);
    record(line);
    return 0;
}

FILE* popen(const char* command, const char*) {
    char line[lineLimit];
    snprintf(line, sizeof line, "popen %s (refused)", command ? command : "");
    record(line);
    errno = ENOSYS;
    return nullptr;
}

} // extern "C"
