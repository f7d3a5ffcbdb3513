#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/VersionRecord.h"

namespace {

void putTag(std::vector<unsigned char>& bytes, unsigned long offset, const char* tag = versionRecordTag) {
    std::memcpy(&bytes[offset], tag, versionRecordTagSize);
}

} // namespace

// Where the file ends decides which places count; a record cut off by the end
// is no record. The buffer is exactly the file's length, so a read past it
// would show under the sanitizer and as a wrong result here.
TEST(VersionRecord, OnlyWholeRecordsCount) {
    struct Case {
        unsigned long length;
        long expected;
    };
    const Case cases[] = {
        {0, -1},
        {fallbackRecordOffset + 16, -1},
        {fallbackRecordOffset + 23, -1},
        {fallbackRecordOffset + 24, static_cast<long>(fallbackRecordOffset)},
        {versionRecordOffset + 16, static_cast<long>(fallbackRecordOffset)},
        {versionRecordOffset + 23, static_cast<long>(fallbackRecordOffset)},
        {versionRecordOffset + 24, static_cast<long>(versionRecordOffset)},
        {fullImageSize, static_cast<long>(versionRecordOffset)},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes(fullImageSize);
        putTag(bytes, fallbackRecordOffset);
        putTag(bytes, versionRecordOffset);
        std::vector<unsigned char> file(bytes.begin(), bytes.begin() + c.length);
        EXPECT_EQ(findVersionRecordOffset(file.data(), file.size()), c.expected) << std::hex << c.length;
    }
}

TEST(VersionRecord, TagMustMatchExactly) {
    for (const char* tag : {"VELTA QV-series_", "velta QV-series ", "VELTA QV-Series "}) {
        std::vector<unsigned char> bytes(fullImageSize);
        putTag(bytes, versionRecordOffset, tag);
        EXPECT_EQ(findVersionRecordOffset(bytes.data(), bytes.size()), -1) << tag;
    }
}

TEST(VersionRecord, CopiesTheWholeRecord) {
    std::vector<unsigned char> bytes(fullImageSize);
    putTag(bytes, versionRecordOffset);
    for (std::size_t i = 16; i < versionRecordSize; ++i)
        bytes[versionRecordOffset + i] = static_cast<unsigned char>(i);
    unsigned char record[versionRecordSize] = {};
    ASSERT_TRUE(findVersionRecord(bytes.data(), bytes.size(), record));
    EXPECT_EQ(std::memcmp(record, &bytes[versionRecordOffset], versionRecordSize), 0);
    EXPECT_EQ(recordVersion(record), 0x1312);
}
