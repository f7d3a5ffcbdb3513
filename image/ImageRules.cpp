/*
 * Judges a loaded buffer by the read's count and the fields inside it, and turns the verdict into
 * the text shown. The first failing check returns, so the sum over 0xFE0000 bytes runs only for an
 * image of the right size and model.
 */
#include "image/ImageRules.h"

#include "image/ImageChecksum.h"

ImageCheck checkLoadedImage(const unsigned char* image, int byteCount) {
    if (byteCount != static_cast<int>(shortImageSize) && byteCount != static_cast<int>(fullImageSize))
        return ImageCheck::BadSize;
    // A read of 0xF40000 bytes gets this far but ends before the record, so the zeroed buffer
    // gives model 0 and WrongModel.
    if (modelCodeOf(image) != qv7300ModelCode)
        return ImageCheck::WrongModel;
    if (storedChecksumOf(image) != checksumOfImage(image))
        return ImageCheck::BadChecksum;
    return ImageCheck::Accepted;
}

const char* imageCheckMessage(ImageCheck check) {
    switch (check) {
    case ImageCheck::Accepted:
        return "";
    case ImageCheck::NotFound:
        return "Image file is not Found.";
    case ImageCheck::WrongModel:
        return "Image file for updating are \nnot for QV-7300.";
    case ImageCheck::BadSize:
    case ImageCheck::BadChecksum:
        break;
    }
    // The user is not told a wrong size from a bad sum.
    return "Image file for updating are \ndamaged.";
}
