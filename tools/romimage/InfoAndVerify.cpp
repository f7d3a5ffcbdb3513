#include <cstdio>
#include <string>

#include "Commands.h"
#include "ImageFiles.h"
#include "UpdateImage.h"
#include "VersionRecord.h"
#include "VersionText.h"

namespace {

// The message on one line, its line break shown as \n.
std::string quotedMessage(ImageCheck check) {
    std::string quoted = "\"";
    for (const char* c = imageCheckMessage(check); *c; ++c)
        quoted += *c == '\n' ? std::string("\\n") : std::string(1, *c);
    return quoted + "\"";
}

const char* checkName(ImageCheck check) {
    switch (check) {
    case ImageCheck::Accepted:
        return "accepted";
    case ImageCheck::NotFound:
        return "not found";
    case ImageCheck::BadSize:
        return "size rule";
    case ImageCheck::WrongModel:
        return "model rule";
    case ImageCheck::BadChecksum:
        return "checksum rule";
    }
    return "?";
}

std::string verdictLine(ImageCheck check) {
    if (check == ImageCheck::Accepted)
        return "device updater: accepted";
    return std::string("device updater: rejected by the ") + checkName(check) + ": " + quotedMessage(check);
}

// Loads the file exactly as the device updater loads its image.
bool loadAsDevice(const Arguments& args, const char* command, ImageLoadResult& result,
                  unsigned long long& fileSize, int& status) {
    if (args.size() != 1) {
        status = fail(std::string(command) + ": expected one image file (see romimage --help)");
        return false;
    }
    std::string error;
    if (!isRegularFile(args[0], fileSize, error)) {
        status = fail(std::string(command) + ": " + error);
        return false;
    }
    result = loadImageFile(args[0].c_str());
    if (result.check == ImageCheck::NotFound || result.byteCount < 0) {
        status = fail(std::string(command) + ": " + args[0] + ": cannot be read");
        return false;
    }
    return true;
}

} // namespace

int runInfo(const Arguments& args) {
    ImageLoadResult result;
    unsigned long long fileSize;
    int status;
    if (!loadAsDevice(args, "info", result, fileSize, status))
        return status;

    // The record places lie within the first 16 MiB, so the bytes the device
    // read are all the PC's search looks at.
    unsigned long length = static_cast<unsigned long>(result.byteCount);
    std::printf("file: %s, %llu bytes%s\n", args[0].c_str(), fileSize,
                fileSize > length ? " (the device updater reads the first 16 MiB)" : "");
    long offset = findVersionRecordOffset(imageBuffer, length);
    if (offset < 0) {
        std::printf("record: not found; the PC updater stops with \"Unable to read new ROM image.\"\n");
    } else {
        unsigned short version = recordVersion(imageBuffer + offset);
        std::printf("record: at 0x%lX\n", static_cast<unsigned long>(offset));
        std::printf("version: %s (0x%04X)\n", versionText(version).c_str(), version);
    }
    std::printf("model code: %u\n", imageModelCode());
    std::printf("stored checksum: 0x%04X\n", imageStoredChecksum());
    std::printf("computed checksum: 0x%04X\n", imageChecksum());
    std::printf("%s\n", verdictLine(result.check).c_str());
    return 0;
}

int runVerify(const Arguments& args) {
    ImageLoadResult result;
    unsigned long long fileSize;
    int status;
    if (!loadAsDevice(args, "verify", result, fileSize, status))
        return status;
    std::printf("%s\n", verdictLine(result.check).c_str());
    return result.check == ImageCheck::Accepted ? 0 : exitRejected;
}
