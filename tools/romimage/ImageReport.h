// What the two updaters would make of one image file: the PC's probe looks for
// the version record, the device updater applies its size, model and checksum
// rules. The whole update goes through only when both accept.
#pragma once

#include <string>

#include "image/ImageRules.h"

struct ImageReport {
    std::string path;
    unsigned long long fileSize = 0;
    int byteCount = 0;      // what the device updater's one read delivered
    long recordOffset = -1; // where the PC finds the record; -1 for nowhere
    unsigned short version = 0;
    unsigned short modelCode = 0;
    unsigned short storedChecksum = 0;
    unsigned short computedChecksum = 0;
    ImageCheck deviceCheck = ImageCheck::NotFound;

    bool pcAccepts() const { return recordOffset >= 0; }
    bool deviceAccepts() const { return deviceCheck == ImageCheck::Accepted; }
    bool accepted() const { return pcAccepts() && deviceAccepts(); }
};

// image: the buffer the device updater's read filled with byteCount bytes of
// the file (zero after them); deviceCheck: its verdict on them.
ImageReport judgeImage(const std::string& path,
                       unsigned long long fileSize,
                       const unsigned char* image,
                       int byteCount,
                       ImageCheck deviceCheck);

// What the PC updater shows when its probe finds no record.
extern const char* const pcRejectionMessage;

// The rule a verdict failed, in one word ("size", "model", "checksum",
// "record"); empty for an accepted image.
std::string deviceRuleName(ImageCheck check);
std::string pcRuleName(const ImageReport& report);
