#include "UpdateImage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "DevicePath.h"
#include "ImageChecksum.h"

unsigned char imageBuffer[fullImageSize];
int imageFileDescriptor = -1;

using facts::primaryImagePath;
using facts::secondaryImagePath;

// Opened without blocking, so that a FIFO cannot hold the updater; anything
// but a regular file (a FIFO, a device, a folder) counts as a file that cannot
// be opened, and the next place is tried.
static int keepIfRegularFile(int fd) {
    struct stat info;
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
                    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)) {
        ::close(fd);
        fd = -1;
    }
    imageFileDescriptor = fd < 0 ? -1 : fd;
    return imageFileDescriptor;
}

int openImageFile(const char* path) {
    if (imageFileDescriptor >= 0)
        closeImageFile();
    return keepIfRegularFile(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

static int openDeviceImageFile(const char* handheldPath) {
    if (imageFileDescriptor >= 0)
        closeImageFile();
    return keepIfRegularFile(openDevicePath(handheldPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

void closeImageFile() {
    if (imageFileDescriptor >= 0) {
        ::close(imageFileDescriptor);
        imageFileDescriptor = -1;
    }
}

unsigned short imageModelCode() { return modelCodeOf(imageBuffer); }

unsigned short imageStoredChecksum() { return storedChecksumOf(imageBuffer); }

unsigned short imageChecksum() { return checksumOfImage(imageBuffer); }

// One read, whatever it delivers: the size rule judges the count.
static ImageLoadResult readAndCheckOpenImage() {
    int byteCount = static_cast<int>(::read(imageFileDescriptor, imageBuffer, sizeof imageBuffer));
    closeImageFile();
    return {checkLoadedImage(imageBuffer, byteCount), byteCount};
}

ImageLoadResult loadUpdateImage() {
    if (openDeviceImageFile(primaryImagePath) < 0 && openDeviceImageFile(secondaryImagePath) < 0)
        return {ImageCheck::NotFound, 0};
    return readAndCheckOpenImage();
}

ImageLoadResult loadImageFile(const char* path) {
    if (openImageFile(path) < 0)
        return {ImageCheck::NotFound, 0};
    return readAndCheckOpenImage();
}

void clearImageBuffer() { std::memset(imageBuffer, 0, sizeof imageBuffer); }
