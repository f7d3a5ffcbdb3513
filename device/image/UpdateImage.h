// The device updater's loading and checking of the update image. State is
// process-wide: the updater loads one image per run.
#pragma once

#include "ImageRules.h"

// Statically allocated and zero-filled: whatever a short read leaves
// untouched reads as zero.
extern unsigned char imageBuffer[fullImageSize];

// -1 when no image file is open.
extern int imageFileDescriptor;

// Opens the path read-only, closing any image file open before; returns the
// descriptor, negative on failure or when the path is not a regular file.
int openImageFile(const char* path);
void closeImageFile();

unsigned short imageModelCode();
unsigned short imageStoredChecksum();
unsigned short imageChecksum();

struct ImageLoadResult {
    ImageCheck check;
    int byteCount; // what the one read() returned; -1 on a read error, 0 when not found
};

// Opens the image at its first place, or else its second, reads it once into
// imageBuffer, closes it and applies the size, model and checksum rules; the
// first failure ends it.
ImageLoadResult loadUpdateImage();

// The same for an image at a path of this machine (the image tool).
ImageLoadResult loadImageFile(const char* path);

// Zero-fills imageBuffer again, as at start-up, for a process that loads more
// than one image (the tests); the updater itself loads only once.
void clearImageBuffer();
