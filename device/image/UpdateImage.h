// The device updater's loading and checking of the update image. State is
// process-wide: the updater loads one image per run.
#pragma once

// Statically allocated and zero-filled: whatever a short read leaves
// untouched reads as zero.
extern unsigned char imageBuffer[0x1000000];

// -1 when no image file is open.
extern int imageFileDescriptor;

// Opens the path read-only, closing any image file open before; returns the
// descriptor, negative on failure.
int openImageFile(const char* path);
void closeImageFile();

unsigned short imageModelCode();
unsigned short imageStoredChecksum();
unsigned short imageChecksum();

enum class ImageCheck { Accepted, NotFound, BadSize, WrongModel, BadChecksum };

struct ImageLoadResult {
    ImageCheck check;
    int byteCount; // what the one read() returned; -1 on a read error
};

// Finds the image at its two places, reads it once into imageBuffer and runs
// the size, model and checksum rules in that order; the first failure ends it.
ImageLoadResult loadUpdateImage();

// The message the device shows for a failed check; empty for Accepted.
const char* imageCheckMessage(ImageCheck check);
