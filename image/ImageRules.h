// The device updater's rules for a loaded image: size, model, checksum, in
// that order. Plain functions over the 16 MiB buffer so that the image tool,
// the tests and the fuzzers judge exactly as the device does.
#pragma once

#include "image/ImageLayout.h"

enum class ImageCheck { Accepted, NotFound, BadSize, WrongModel, BadChecksum };

inline unsigned short modelCodeOf(const unsigned char* image) {
    return littleEndianWord(image + versionRecordOffset + recordModelCodeField);
}

inline unsigned short storedChecksumOf(const unsigned char* image) {
    return littleEndianWord(image + versionRecordOffset + recordChecksumField);
}

// image: a buffer of fullImageSize bytes that one read of byteCount bytes
// filled from its start (the rest zero); byteCount is -1 after a read error.
ImageCheck checkLoadedImage(const unsigned char* image, int byteCount);

// The message the device shows for a failed check; empty for Accepted.
const char* imageCheckMessage(ImageCheck check);
