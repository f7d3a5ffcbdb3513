/*
 * Builds an image from a fixed byte pattern, then shifts its checksum field and sets its length.
 */
#include "tests/support/image/TestImages.h"

#include "image/ImageRules.h"
#include "image/ImageWriter.h"

std::vector<unsigned char> makeTestImage(unsigned short model, int checksumError, unsigned long size) {
    ImageRecipe recipe;
    recipe.payload.resize(fullImageSize);
    // The pattern repeats every 256 bytes but rises by one every 2048: byte 0 is 0, byte 2048 is
    // 1.
    for (std::size_t i = 0; i < recipe.payload.size(); ++i)
        recipe.payload[i] = static_cast<unsigned char>(i * 7 + (i >> 11));
    recipe.modelCode = model;
    std::vector<unsigned char> image = buildImage(recipe);
    storeLittleEndianWord(&image[versionRecordOffset + recordChecksumField],
                          static_cast<unsigned short>(storedChecksumOf(image.data()) + checksumError));
    image.resize(size, 0);
    return image;
}
