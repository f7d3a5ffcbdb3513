// The device's loading and checks over image files of any length and
// content, through the real open, read and close.
//
// Input: 4 bytes little-endian, the file length (modulo a little over 16 MiB),
// then 24 bytes laid at the record place, then bytes laid from offset 0 into
// the checksum region. The rest of the file is a hole that reads as zero.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ImageLoading.h"

static std::string folder;
static std::string imagePath;
// The lowest free descriptor before any load: a load that leaves its file open
// takes it.
static int freeDescriptor = -1;
static unsigned char imageBuffer[fullImageSize];

static void removeFolder() {
    unlink(imagePath.c_str());
    rmdir(folder.c_str());
}

static int lowestFreeDescriptor() {
    int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    close(fd);
    return fd;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/romwright-fuzz-XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    folder = pattern;
    imagePath = folder + "/" + facts::imageFileName;
    std::atexit(removeFolder);
    freeDescriptor = lowestFreeDescriptor();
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

    std::memset(imageBuffer, 0, sizeof imageBuffer);
    ImageLoadResult result = loadImageFile(imagePath.c_str(), imageBuffer);

    int expectedCount = static_cast<int>(length < fullImageSize ? length : fullImageSize);
    ImageCheck expected = ImageCheck::Accepted;
    if (expectedCount != static_cast<int>(shortImageSize) && expectedCount != static_cast<int>(fullImageSize))
        expected = ImageCheck::BadSize;
    else if (modelCodeOf(imageBuffer) != qv7300ModelCode)
        expected = ImageCheck::WrongModel;
    else if (storedChecksumOf(imageBuffer) != plainChecksum())
        expected = ImageCheck::BadChecksum;
    if (result.byteCount != expectedCount || result.check != expected || lowestFreeDescriptor() != freeDescriptor)
        std::abort();
    if (*imageCheckMessage(result.check) == '\0' && result.check != ImageCheck::Accepted)
        std::abort();
    return 0;
}
