// Where everything lies in an update image. There is no header: every field
// sits at a fixed offset from the start of the file, little-endian.
#pragma once

#include <cstddef>

constexpr unsigned long fullImageSize = 0x1000000;
// The other length the device's size rule admits; it ends before the record.
constexpr unsigned long shortImageSize = 0xF40000;

constexpr unsigned long checksumRegionSize = 0xFE0000;

constexpr unsigned long versionRecordOffset = 0xFF4000;
// Older images carry their record here; only the PC looks for it.
constexpr unsigned long fallbackRecordOffset = 0xFA1000;

constexpr std::size_t versionRecordSize = 24;
constexpr char versionRecordTag[] = "VELTA QV-series ";
constexpr std::size_t versionRecordTagSize = sizeof versionRecordTag - 1;

// Field offsets within the record; the reserved field belongs to the firmware.
constexpr std::size_t recordReservedField = 0x10;
constexpr std::size_t recordVersionField = 0x12;
constexpr std::size_t recordChecksumField = 0x14;
constexpr std::size_t recordModelCodeField = 0x16;

constexpr unsigned short qv7300ModelCode = 2;

inline unsigned short littleEndianWord(const unsigned char* p) {
    return static_cast<unsigned short>(p[0] | (p[1] << 8));
}

inline void storeLittleEndianWord(unsigned char* p, unsigned short value) {
    p[0] = static_cast<unsigned char>(value & 0xFF);
    p[1] = static_cast<unsigned char>(value >> 8);
}
