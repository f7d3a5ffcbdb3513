// The image checksum: the 16-bit sum of the little-endian words of the
// checksum region (the first 0xFE0000 bytes), modulo 0x10000.
#pragma once

#include <cstddef>

#include "image/ImageLayout.h"

// Sum of wordCount little-endian 16-bit words starting at data, modulo 0x10000.
unsigned short sumLittleEndianWords(const unsigned char* data, std::size_t wordCount);

// The checksum of an image whose first checksumRegionSize bytes start at image.
inline unsigned short checksumOfImage(const unsigned char* image) {
    return sumLittleEndianWords(image, checksumRegionSize / 2);
}
