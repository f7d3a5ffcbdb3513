/*
 * Looks for the tag at two fixed offsets, 0xFF4000 first, so a file with both records yields that
 * one. The copying function relies on the same search and leaves record untouched when it finds
 * nothing.
 */
#include "image/VersionRecord.h"

#include <cstring>

// Comparing length with offset first keeps the unsigned subtraction from wrapping. With length
// 0xFF4017 and offset 0xFF4000, 23 bytes remain, one too few.
static bool holdsRecordAt(const unsigned char* data, unsigned long length, unsigned long offset) {
    // A record cut off by the end of the file counts as absent.
    if (length < offset || length - offset < versionRecordSize)
        return false;
    return std::memcmp(data + offset, versionRecordTag, versionRecordTagSize) == 0;
}

long findVersionRecordOffset(const unsigned char* data, unsigned long length) {
    if (data == nullptr)
        return -1;
    if (holdsRecordAt(data, length, versionRecordOffset))
        return static_cast<long>(versionRecordOffset);
    if (holdsRecordAt(data, length, fallbackRecordOffset))
        return static_cast<long>(fallbackRecordOffset);
    return -1;
}

bool findVersionRecord(const unsigned char* data, unsigned long length, unsigned char record[versionRecordSize]) {
    long offset = findVersionRecordOffset(data, length);
    if (offset < 0)
        return false;
    std::memcpy(record, data + offset, versionRecordSize);
    return true;
}
