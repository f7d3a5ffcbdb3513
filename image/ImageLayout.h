// Where everything lies in an update image. There is no header: every field
// sits at a fixed offset from the start of the file, little-endian.
#pragma once

#include <cstddef>

#include "cmake/SystemFacts.h"

using facts::fullImageSize;
// The other length the device's size rule admits; it ends before the record.
using facts::shortImageSize;

using facts::checksumRegionSize;

using facts::versionRecordOffset;
// Older images carry their record here; only the PC looks for it.
using facts::fallbackRecordOffset;

using facts::versionRecordSize;
using facts::versionRecordTag;
constexpr std::size_t versionRecordTagSize = sizeof versionRecordTag - 1;

// Field offsets within the record; the reserved field belongs to the firmware.
using facts::recordChecksumField;
using facts::recordModelCodeField;
using facts::recordReservedField;
using facts::recordVersionField;

using facts::qv7300ModelCode;

inline unsigned short littleEndianWord(const unsigned char* p) {
    return static_cast<unsigned short>(p[0] | (p[1] << 8));
}

inline void storeLittleEndianWord(unsigned char* p, unsigned short value) {
    p[0] = static_cast<unsigned char>(value & 0xFF);
    p[1] = static_cast<unsigned char>(value >> 8);
}
