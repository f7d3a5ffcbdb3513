/*
 * Loads the update image into the process-wide buffer and judges it: open, read once, close,
 * check. The three accessors work on whatever imageBuffer holds at the time.
 */
#include "device/image/UpdateImage.h"

#include <unistd.h>

#include "device/platform/DevicePath.h"
#include "image/ImageChecksum.h"

unsigned char imageBuffer[fullImageSize];
int imageFileDescriptor = -1;

using facts::primaryImagePath;
using facts::secondaryImagePath;

int openImageFile(const char* path) {
    if (imageFileDescriptor >= 0)
        closeImageFile();
    imageFileDescriptor = keepImageFile(openDevicePath(path, imageOpenFlags));
    return imageFileDescriptor;
}

void closeImageFile() {
    if (imageFileDescriptor >= 0) {
        ::close(imageFileDescriptor);
        // Marks it closed, so a second call cannot close a number that has since been reused.
        imageFileDescriptor = -1;
    }
}

unsigned short imageModelCode() { return modelCodeOf(imageBuffer); }

unsigned short imageStoredChecksum() { return storedChecksumOf(imageBuffer); }

unsigned short imageChecksum() { return checksumOfImage(imageBuffer); }

ImageLoadResult loadUpdateImage() {
    // The second place is tried only when the first cannot be opened; an image that opens but
    // fails a check ends the load.
    if (openImageFile(primaryImagePath) < 0 && openImageFile(secondaryImagePath) < 0)
        return {ImageCheck::NotFound, 0};
    int byteCount = readImageOnce(imageFileDescriptor, imageBuffer);
    closeImageFile();
    return {checkLoadedImage(imageBuffer, byteCount), byteCount};
}
