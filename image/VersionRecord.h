// Finding the version record in the bytes of an image file. The one search
// used by the PC updater, the image tool and the tests.
#pragma once

#include "image/ImageLayout.h"

// Offset of the record: 0xFF4000 if the tag is there, else 0xFA1000 if the tag
// is there, else -1. A place counts only when the whole 24-byte record lies
// within length; no byte at or past length is read.
long findVersionRecordOffset(const unsigned char* data, unsigned long length);

// Copies the record found by findVersionRecordOffset() into record.
bool findVersionRecord(const unsigned char* data, unsigned long length, unsigned char record[versionRecordSize]);

inline unsigned short recordVersion(const unsigned char* record) {
    return littleEndianWord(record + recordVersionField);
}
