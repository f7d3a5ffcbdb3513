#include "image/ImageWriter.h"

#include <algorithm>
#include <cstring>

#include "image/ImageChecksum.h"

std::vector<unsigned char> buildImage(const ImageRecipe& recipe) {
    if (recipe.recordOffset > fullImageSize - versionRecordSize)
        return {};
    std::vector<unsigned char> image(fullImageSize);
    std::copy_n(recipe.payload.begin(), std::min<std::size_t>(recipe.payload.size(), image.size()), image.begin());

    // A record at 0xFA1000 lies inside the checksum region, so it is written
    // before the sum; its own checksum field stays 0, since a field inside the
    // region cannot hold the sum it takes part in.
    unsigned char* record = &image[recipe.recordOffset];
    std::memcpy(record, versionRecordTag, versionRecordTagSize);
    storeLittleEndianWord(record + recordReservedField, 0);
    storeLittleEndianWord(record + recordVersionField, recipe.version);
    storeLittleEndianWord(record + recordChecksumField, 0);
    storeLittleEndianWord(record + recordModelCodeField, recipe.modelCode);

    unsigned char* deviceFields = &image[versionRecordOffset];
    storeLittleEndianWord(deviceFields + recordModelCodeField, recipe.modelCode);
    storeLittleEndianWord(deviceFields + recordChecksumField, checksumOfImage(image.data()));
    return image;
}
