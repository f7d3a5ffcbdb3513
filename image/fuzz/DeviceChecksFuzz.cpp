// The device updater's loading and checks over image files of any length
// and content, through the real open, read and close.
//
// Input: 4 bytes little-endian, the file length (modulo a little over 16 MiB),
// then 24 bytes laid at the record place, then bytes laid from offset 0 into
// the checksum region. The rest of the file is a hole that reads as zero.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "UpdateImage.h"

static std::string deviceRoot;
static std::string imagePath;

// The folders down to the image's second place, outermost first.
static std::vector<std::string> imageFolders() {
    const std::string folder = facts::remoteFolder;
    std::vector<std::string> folders;
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
        folders.push_back(folder.substr(0, slash));
    folders.push_back(folder);
    return folders;
}

static void removeDeviceRoot() {
    unlink(imagePath.c_str());
    unlink((deviceRoot + facts::platformLog).c_str());
    std::vector<std::string> folders = imageFolders();
    for (auto dir = folders.rbegin(); dir != folders.rend(); ++dir)
        rmdir((deviceRoot + *dir).c_str());
    rmdir(deviceRoot.c_str());
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/romwright-fuzz-XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    deviceRoot = pattern;
    for (const std::string& dir : imageFolders())
        mkdir((deviceRoot + dir).c_str(), 0700);
    imagePath = deviceRoot + facts::secondaryImagePath;
    setenv("ROMWRIGHT_DEVICE_ROOT", deviceRoot.c_str(), 1);
    std::atexit(removeDeviceRoot);
    return 0;
}

static unsigned short plainChecksum() {
    unsigned short sum = 0;
    for (unsigned long i = 0; i < checksumRegionSize; i += 2)
        sum = static_cast<unsigned short>(sum + (imageBuffer[i] | imageBuffer[i + 1] << 8));
    return sum;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    unsigned long length = (data[0] | data[1] << 8 | data[2] << 16 | static_cast<unsigned long>(data[3]) << 24) %
                           (fullImageSize + 0x40);
    data += 4;
    size -= 4;
    std::size_t recordBytes = size < versionRecordSize ? size : versionRecordSize;

    int fd = open(imagePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(length)) != 0)
        std::abort();
    auto layAt = [&](unsigned long offset, const std::uint8_t* bytes, std::size_t n) {
        if (offset < length &&
            pwrite(fd, bytes, n < length - offset ? n : length - offset, static_cast<off_t>(offset)) < 0)
            std::abort();
    };
    layAt(versionRecordOffset, data, recordBytes);
    layAt(0, data + recordBytes, size - recordBytes);
    close(fd);

    clearImageBuffer();
    ImageLoadResult result = loadUpdateImage();

    int expectedCount = static_cast<int>(length < fullImageSize ? length : fullImageSize);
    ImageCheck expected = ImageCheck::Accepted;
    if (expectedCount != static_cast<int>(shortImageSize) && expectedCount != static_cast<int>(fullImageSize))
        expected = ImageCheck::BadSize;
    else if (imageModelCode() != qv7300ModelCode)
        expected = ImageCheck::WrongModel;
    else if (imageStoredChecksum() != plainChecksum())
        expected = ImageCheck::BadChecksum;
    if (result.byteCount != expectedCount || result.check != expected || imageFileDescriptor != -1)
        std::abort();
    if (*imageCheckMessage(result.check) == '\0' && result.check != ImageCheck::Accepted)
        std::abort();
    return 0;
}
