/*
 * Fills in a recipe, has buildImage make the image, and copies it by length, so zero bytes survive
 * in the string.
 */
#include "tests/support/pc/UpdateImageBytes.h"

#include <vector>

#include "image/ImageWriter.h"

std::string imageWithVersion(unsigned short version, unsigned long recordOffset) {
    ImageRecipe recipe;
    recipe.version = version;
    recipe.recordOffset = recordOffset;
    std::vector<unsigned char> image = buildImage(recipe);
    return std::string(image.begin(), image.end());
}
