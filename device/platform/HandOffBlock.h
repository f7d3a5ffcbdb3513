// The block the firmware's flash writer reads from the hand-off window.
#pragma once

#include <cstddef>

#include "cmake/SystemFacts.h"

using facts::handOffMagic;
constexpr std::size_t handOffMagicSize = sizeof handOffMagic - 1;
using facts::handOffHeaderSize;
using facts::handOffLengthOffset;
constexpr std::size_t handOffDataSize = facts::fullImageSize;

// Writes header and image straight into the window: zeroed header, magic,
// byteCount as 32-bit little-endian, then all 16 MiB of the image in one copy.
void writeHandOffBlock(unsigned char* window, const unsigned char* image, int byteCount);
