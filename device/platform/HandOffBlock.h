// The block the firmware's flash writer reads from the hand-off window.
#pragma once

#include <cstddef>

constexpr char handOffMagic[] = "VELTA-ROMIMAGE00";
constexpr std::size_t handOffMagicSize = sizeof handOffMagic - 1;
constexpr std::size_t handOffLengthOffset = 0x10;
constexpr std::size_t handOffHeaderSize = 0x20;
constexpr std::size_t handOffDataSize = 0x1000000;
constexpr std::size_t handOffBlockSize = handOffHeaderSize + handOffDataSize;

// Writes header and image straight into the window: zeroed header, magic,
// byteCount as 32-bit little-endian, then all 16 MiB of the image in one copy.
void writeHandOffBlock(unsigned char* window, const unsigned char* image, int byteCount);
