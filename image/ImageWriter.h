// Making an update image: firmware content, a version record and the checksum.
#pragma once

#include <vector>

#include "image/ImageLayout.h"

struct ImageRecipe {
    std::vector<unsigned char> payload; // content from offset 0, at most 16 MiB
    unsigned short version = 0;
    unsigned short modelCode = qv7300ModelCode;
    unsigned long recordOffset = versionRecordOffset; // or fallbackRecordOffset
};

// A 16 MiB image: the payload, zero after it, the record at recordOffset over
// whatever lay there, and the checksum of the region. The device reads model
// and checksum at 0xFF4016 and 0xFF4014 only, so they are stored there too
// when the record lies at the other place. Empty when recordOffset leaves no
// room for the record in 16 MiB.
std::vector<unsigned char> buildImage(const ImageRecipe& recipe);
