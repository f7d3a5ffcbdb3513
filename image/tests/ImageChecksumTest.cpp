/*
 * Holds the fast checksum against a plain word-by-word sum, over seeded random bytes and over
 * nearly maximal words. Two further tests use the arithmetic itself and the edge of the checksum
 * region, so they need no second sum.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "image/ImageChecksum.h"

namespace {

// Cut to 16 bits after each word, so no count can overflow it.
unsigned short plainSum(const std::vector<unsigned char>& data, std::size_t wordCount) {
    unsigned short sum = 0;
    for (std::size_t w = 0; w < wordCount; ++w)
        sum = static_cast<unsigned short>(sum + (data[2 * w] | (data[2 * w + 1] << 8)));
    return sum;
}

std::vector<unsigned char> randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<unsigned char> bytes(n);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(gen());
    return bytes;
}

} // namespace

TEST(ImageChecksum, AgreesWithWordByWordSumForAnyCount) {
    auto data = randomBytes(fullImageSize, 7);
    // Where the vector path is built it takes 16 words a pass: counts up to 5 go wholly to the
    // tail loop, 0x40003 leaves 3 words for it, and the full region leaves none.
    for (std::size_t words : {0ul, 1ul, 3ul, 4ul, 5ul, 0x10000ul * 4 + 3, checksumRegionSize / 2})
        EXPECT_EQ(sumLittleEndianWords(data.data(), words), plainSum(data, words)) << words << " words";
}

// Large words in great number are where wide accumulators would overflow.
TEST(ImageChecksum, AgreesWithWordByWordSumForMaximalWords) {
    std::vector<unsigned char> data(fullImageSize, 0xFF);
    data[0] = 0xFE;
    for (std::size_t words : {0x40003ul, 0x7FFFFFul})
        EXPECT_EQ(sumLittleEndianWords(data.data(), words), plainSum(data, words)) << words << " words";
}

// The region has 0x7F0000 words, a multiple of 0x10000, so any word repeated that often sums to 0
// modulo 0x10000.
TEST(ImageChecksum, RegionOfOneRepeatedWordSumsToZero) {
    for (unsigned short word : {0x0000, 0xFFFF, 0x1234}) {
        std::vector<unsigned char> image(fullImageSize);
        for (std::size_t i = 0; i < image.size(); i += 2)
            storeLittleEndianWord(&image[i], word);
        EXPECT_EQ(checksumOfImage(image.data()), 0) << std::hex << word;
    }
}

TEST(ImageChecksum, BytesOutsideRegionDoNotCount) {
    auto image = randomBytes(fullImageSize, 11);
    unsigned short before = checksumOfImage(image.data());
    for (std::size_t i = checksumRegionSize; i < fullImageSize; ++i)
        image[i] = static_cast<unsigned char>(~image[i]);
    EXPECT_EQ(checksumOfImage(image.data()), before);
    // Flips the lowest bit of the last word's high byte, which moves the sum by 0x100.
    image[checksumRegionSize - 1] ^= 1;
    EXPECT_NE(checksumOfImage(image.data()), before);
}
