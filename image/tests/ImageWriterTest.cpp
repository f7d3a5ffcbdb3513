#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/ImageChecksum.h"
#include "image/ImageRules.h"
#include "image/ImageWriter.h"
#include "image/VersionRecord.h"

// What the writer makes, the readers read back as it was asked for: the
// record where it was put, and the device's rules judging the model alone.
TEST(ImageWriter, ReadersSeeWhatWasWritten) {
    struct Case {
        unsigned long recordOffset;
        unsigned short version;
        unsigned short modelCode;
        ImageCheck expected;
    };
    const Case cases[] = {
        {versionRecordOffset, 0x0130, qv7300ModelCode, ImageCheck::Accepted},
        {versionRecordOffset, 0xFFFF, 3, ImageCheck::WrongModel},
        {fallbackRecordOffset, 0x0105, qv7300ModelCode, ImageCheck::Accepted},
        {fallbackRecordOffset, 0x0000, 0, ImageCheck::WrongModel},
    };
    std::vector<unsigned char> payload(fullImageSize);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<unsigned char>(i * 13 + (i >> 10));
    for (const Case& c : cases) {
        ImageRecipe recipe;
        recipe.payload = payload;
        recipe.version = c.version;
        recipe.modelCode = c.modelCode;
        recipe.recordOffset = c.recordOffset;
        std::vector<unsigned char> image = buildImage(recipe);
        ASSERT_EQ(image.size(), fullImageSize);
        EXPECT_EQ(findVersionRecordOffset(image.data(), image.size()), static_cast<long>(c.recordOffset));
        unsigned char record[versionRecordSize];
        ASSERT_TRUE(findVersionRecord(image.data(), image.size(), record));
        EXPECT_EQ(recordVersion(record), c.version);
        EXPECT_EQ(modelCodeOf(image.data()), c.modelCode);
        EXPECT_EQ(storedChecksumOf(image.data()), checksumOfImage(image.data()));
        EXPECT_EQ(checkLoadedImage(image.data(), static_cast<int>(image.size())), c.expected)
            << std::hex << c.recordOffset;
    }
}

// The payload is laid from offset 0 and cut at 16 MiB; the rest is zero.
TEST(ImageWriter, PayloadFromTheStartThenZero) {
    for (std::size_t length : {std::size_t{0}, std::size_t{5}, std::size_t{fullImageSize + 7}}) {
        ImageRecipe recipe;
        recipe.payload.assign(length, 0xA5);
        std::vector<unsigned char> image = buildImage(recipe);
        ASSERT_EQ(image.size(), fullImageSize);
        std::size_t laid = length < checksumRegionSize ? length : checksumRegionSize;
        for (std::size_t i = 0; i < checksumRegionSize; ++i)
            if (image[i] != (i < laid ? 0xA5 : 0)) {
                ADD_FAILURE() << "payload of " << length << " bytes: byte " << std::hex << i;
                break;
            }
    }
}

// The record goes only where it fits: at the last place with room it is
// written whole; past that the writer makes no image rather than write past it.
TEST(ImageWriter, RecordOnlyWhereItFits) {
    struct Case {
        unsigned long recordOffset;
        bool built;
    };
    const Case cases[] = {
        {0, true},
        {fullImageSize - versionRecordSize, true},
        {fullImageSize - versionRecordSize + 1, false},
        {fullImageSize, false},
        {~0UL, false},
        {~0UL - versionRecordSize + 2, false}, // where offset plus size wraps round
    };
    for (const Case& c : cases) {
        ImageRecipe recipe;
        recipe.version = 0x0130;
        recipe.recordOffset = c.recordOffset;
        std::vector<unsigned char> image = buildImage(recipe);
        EXPECT_EQ(image.size(), c.built ? fullImageSize : 0) << std::hex << c.recordOffset;
        if (c.built) {
            EXPECT_EQ(std::memcmp(&image[c.recordOffset], versionRecordTag, versionRecordTagSize), 0);
            EXPECT_EQ(littleEndianWord(&image[c.recordOffset + recordVersionField]), 0x0130);
        }
    }
}
