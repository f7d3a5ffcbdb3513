#include "UpdateImage.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "DevicePath.h"
#include "ImageChecksum.h"

unsigned char imageBuffer[0x1000000];
int imageFileDescriptor = -1;

static_assert(sizeof imageBuffer == fullImageSize, "the buffer holds one whole image");

static const char* const primaryImagePath = "/home/root/Documents/application/octet-stream/ospack.vrom";
static const char* const secondaryImagePath = "/home/root/Documents/ospack.vrom";

int openImageFile(const char* path) {
    if (imageFileDescriptor >= 0)
        closeImageFile();
    imageFileDescriptor = ::open(path, O_RDONLY);
    if (imageFileDescriptor < 0)
        imageFileDescriptor = -1;
    return imageFileDescriptor;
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
    if (openImageFile(resolveDevicePath(primaryImagePath).c_str()) < 0 &&
        openImageFile(resolveDevicePath(secondaryImagePath).c_str()) < 0)
        return {ImageCheck::NotFound, 0};
    return readAndCheckOpenImage();
}

ImageLoadResult loadImageFile(const char* path) {
    if (openImageFile(path) < 0)
        return {ImageCheck::NotFound, 0};
    return readAndCheckOpenImage();
}

void clearImageBuffer() { std::memset(imageBuffer, 0, sizeof imageBuffer); }
