/*
 * Gathers into one ImageReport what both updaters would find in an image, and names the rule
 * behind a refusal. The device's verdict is handed in and copied, while the PC's is worked out
 * here by searching for the version record. Callers print the result without looking at the image
 * again.
 */
#include "tools/romimage/ImageReport.h"

#include <algorithm>

#include "image/ImageChecksum.h"
#include "image/VersionRecord.h"

const char* const pcRejectionMessage = "Unable to read new ROM image.";

ImageReport judgeImage(const std::string& path,
                       unsigned long long fileSize,
                       const unsigned char* image,
                       int byteCount,
                       ImageCheck deviceCheck) {
    ImageReport report;
    report.path = path;
    report.fileSize = fileSize;
    report.byteCount = byteCount;
    report.deviceCheck = deviceCheck;
    report.modelCode = modelCodeOf(image);
    report.storedChecksum = storedChecksumOf(image);
    report.computedChecksum = checksumOfImage(image);

    // The PC reads as many bytes as the low 32 bits of the size say; both
    // record places lie within the first 16 MiB, which the device's read holds.
    unsigned long long pcLength = fileSize & 0xFFFFFFFFull;
    // The search covers no more than was really read, and a negative byteCount counts as 0. A file
    // size of 0x100000010 gives a pcLength of 0x10, so at most 16 bytes are searched.
    unsigned long searched = static_cast<unsigned long>(std::min<unsigned long long>(pcLength, std::max(byteCount, 0)));
    report.recordOffset = findVersionRecordOffset(image, searched);
    // Without a record, version keeps its 0, so readers must ask pcAccepts() first.
    if (report.recordOffset >= 0)
        report.version = recordVersion(image + report.recordOffset);
    return report;
}

std::string deviceRuleName(ImageCheck check) {
    switch (check) {
    case ImageCheck::Accepted:
        return "";
    case ImageCheck::NotFound:
        return "file";
    case ImageCheck::BadSize:
        return "size";
    case ImageCheck::WrongModel:
        return "model";
    case ImageCheck::BadChecksum:
        return "checksum";
    }
    return "";
}

std::string pcRuleName(const ImageReport& report) { return report.pcAccepts() ? "" : "record"; }
