#include "device/platform/HandOffBlock.h"

#include <cstring>

void writeHandOffBlock(unsigned char* window, const unsigned char* image, int byteCount) {
    std::memset(window, 0, handOffHeaderSize);
    std::memcpy(window, handOffMagic, handOffMagicSize);
    unsigned long count = static_cast<unsigned int>(byteCount);
    for (int i = 0; i < 4; ++i)
        window[handOffLengthOffset + i] = static_cast<unsigned char>(count >> (8 * i));
    // Copies the fixed handOffDataSize whatever byteCount says; image must hold that much.
    std::memcpy(window + handOffHeaderSize, image, handOffDataSize);
}
