// The device updater's loading and checking of the update image: its two
// places on the handheld and its static buffer; reading and judging the file
// is image/'s. State is process-wide: the updater loads one image per run.
#pragma once

#include "image/ImageLoading.h"

// Statically allocated and zero-filled: whatever a short read leaves
// untouched reads as zero.
extern unsigned char imageBuffer[fullImageSize];

// -1 when no image file is open.
extern int imageFileDescriptor;

// Opens a handheld path read-only, closing any image file open before;
// returns the descriptor, negative on failure or for what a read could block
// on (keepImageFile()).
int openImageFile(const char* path);
void closeImageFile();

unsigned short imageModelCode();
unsigned short imageStoredChecksum();
unsigned short imageChecksum();

// Opens the image at its first place, or else its second, reads it once into
// imageBuffer, closes it and applies the size, model and checksum rules; the
// first failure ends it.
ImageLoadResult loadUpdateImage();
