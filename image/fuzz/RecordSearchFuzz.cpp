// The PC's record search over files of any length and content.
//
// Input: 4 bytes little-endian, the file length (modulo a little over 16 MiB,
// so both places and their edges are reachable), then bytes laid at both
// record places. Everything past the file's end is poisoned, so any read
// there shows under AddressSanitizer; one static block saves zeroing 16 MiB
// for every input.
#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "image/VersionRecord.h"

constexpr unsigned long blockSize = fullImageSize + 0x40;
constexpr std::size_t window = 0x1000;
static unsigned char block[blockSize];

static void layAt(unsigned long length, unsigned long offset, const std::uint8_t* bytes, std::size_t n) {
    std::memset(block + offset, 0, window);
    if (n > window)
        n = window;
    if (offset < length)
        std::memcpy(block + offset, bytes, n < length - offset ? n : length - offset);
}

static bool tagAt(unsigned long length, unsigned long offset) {
    return length >= offset + versionRecordSize &&
           std::memcmp(block + offset, versionRecordTag, versionRecordTagSize) == 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    unsigned long length = (data[0] | data[1] << 8 | data[2] << 16 | static_cast<unsigned long>(data[3]) << 24) %
                           (fullImageSize + 0x40);
    ASAN_UNPOISON_MEMORY_REGION(block, blockSize);
    layAt(length, fallbackRecordOffset, data + 4, size - 4);
    layAt(length, versionRecordOffset, data + 4, size - 4);
    ASAN_POISON_MEMORY_REGION(block + length, blockSize - length);

    long expected = tagAt(length, versionRecordOffset)    ? static_cast<long>(versionRecordOffset)
                    : tagAt(length, fallbackRecordOffset) ? static_cast<long>(fallbackRecordOffset)
                                                          : -1;
    unsigned char record[versionRecordSize];
    long offset = findVersionRecordOffset(block, length);
    bool found = findVersionRecord(block, length, record);
    if (offset != expected || found != (offset >= 0))
        std::abort();
    if (found && std::memcmp(record, block + offset, versionRecordSize) != 0)
        std::abort();
    return 0;
}
