// The device's rules and checksum over a buffer in memory, as one read of any
// count left it: no file per input.
//
// Input: 4 bytes little-endian, the read's count (any int, -1 included), then
// 24 bytes laid at the record place, then bytes laid from offset 0 into the
// checksum region; only what the count covers is laid, the rest reads as zero.
// The same bytes are also summed as words on their own, at every length, so
// the sum's vector lanes and its tail meet every alignment.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "image/ImageChecksum.h"
#include "image/ImageRules.h"

static unsigned char imageBuffer[fullImageSize];

static unsigned short plainSum(const std::uint8_t* bytes, std::size_t wordCount) {
    unsigned short sum = 0;
    for (std::size_t i = 0; i < wordCount; ++i)
        sum = static_cast<unsigned short>(sum + (bytes[2 * i] | bytes[2 * i + 1] << 8));
    return sum;
}

// Copies what the count covers of n bytes at offset; how many it copied.
static std::size_t layAt(long count, unsigned long offset, const std::uint8_t* bytes, std::size_t n) {
    if (count <= static_cast<long>(offset))
        return 0;
    std::size_t room = static_cast<std::size_t>(count) - offset;
    if (n > room)
        n = room;
    std::memcpy(imageBuffer + offset, bytes, n);
    return n;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    const int byteCount = static_cast<int>(data[0] | data[1] << 8 | data[2] << 16 |
                                           static_cast<std::uint32_t>(data[3]) << 24);
    data += 4;
    size -= 4;
    if (sumLittleEndianWords(data, size / 2) != plainSum(data, size / 2))
        std::abort();

    const std::size_t recordBytes = size < versionRecordSize ? size : versionRecordSize;
    const std::uint8_t* regionBytes = data + recordBytes;
    const long count = byteCount < static_cast<int>(fullImageSize) ? byteCount : static_cast<long>(fullImageSize);
    const std::size_t recordLaid = layAt(count, versionRecordOffset, data, recordBytes);
    // At most a few KiB from offset 0: far below the record.
    const std::size_t regionLaid = layAt(count, 0, regionBytes, size - recordBytes);

    ImageCheck expected = ImageCheck::Accepted;
    if (byteCount != static_cast<int>(shortImageSize) && byteCount != static_cast<int>(fullImageSize))
        expected = ImageCheck::BadSize;
    else if (modelCodeOf(imageBuffer) != qv7300ModelCode)
        expected = ImageCheck::WrongModel;
    else if (storedChecksumOf(imageBuffer) !=
             static_cast<unsigned short>(plainSum(regionBytes, regionLaid / 2) +
                                         (regionLaid % 2 ? regionBytes[regionLaid - 1] : 0)))
        expected = ImageCheck::BadChecksum;
    const ImageCheck check = checkLoadedImage(imageBuffer, byteCount);
    if (check != expected)
        std::abort();
    if ((*imageCheckMessage(check) == '\0') != (check == ImageCheck::Accepted))
        std::abort();

    std::memset(imageBuffer, 0, regionLaid);
    std::memset(imageBuffer + versionRecordOffset, 0, recordLaid);
    return 0;
}
