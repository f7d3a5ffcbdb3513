// The device updater's own loading of the update image (its two places, its
// static buffer, the host platform's opening beneath the device root) over
// what can lie at each place. One device root serves every input.
//
// Input: one byte for what lies at the first place and one for the second
// (see Kind), 4 bytes little-endian choosing a regular file's length (see
// lengthOf), then 24 bytes laid at the record place and bytes laid from offset
// 0 (at most 4 KiB); the rest of a regular file is a hole that reads as zero.
//
// After each input, the loading has left no descriptor open that it did not
// have before it began: only what it opens is counted, since the sanitizers'
// runtime opens descriptors of its own between inputs (the pipes to
// llvm-symbolizer, the first time libFuzzer names a newly covered function).
//
// Built with ROMWRIGHT_WITHOUT_OPENAT2, the kernel answers openat2 with ENOSYS,
// as an emulator's user mode may: the opening then walks the path itself.
#include <dirent.h>
#include <fcntl.h>
#ifdef ROMWRIGHT_WITHOUT_OPENAT2
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#endif
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device/image/UpdateImage.h"

namespace {

enum Kind { nothing, regularFile, folder, fifo, unixSocket, linkInside, linkOut, hardLinkOut, hardLinkInside, kinds };

std::string root;
std::string outside;
std::string insideFile;
std::string platformLogPath;

// Every descriptor open now but the listing's own, in ascending order.
std::vector<int> openDescriptors() {
    std::vector<int> open;
    DIR* listing = ::opendir("/proc/self/fd");
    if (!listing)
        std::abort();
    while (const dirent* entry = ::readdir(listing)) {
        const int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] != '.' && fd != ::dirfd(listing))
            open.insert(std::lower_bound(open.begin(), open.end(), fd), fd);
    }
    ::closedir(listing);
    return open;
}

// Names what the loading left open, and what it closed that it never opened.
void reportDescriptors(const std::vector<int>& before, const std::vector<int>& after) {
    for (int fd : after)
        if (!std::binary_search(before.begin(), before.end(), fd)) {
            char link[64], target[256] = {};
            std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
            (void)::readlink(link, target, sizeof target - 1);
            std::fprintf(stderr, "the loading left descriptor %d open: %s\n", fd, target);
        }
    for (int fd : before)
        if (!std::binary_search(after.begin(), after.end(), fd))
            std::fprintf(stderr, "the loading closed descriptor %d, which it had not opened\n", fd);
}

void removeFolder() {
    std::string command = "rm -rf '" + root + "' '" + outside + "'";
    (void)std::system(command.c_str());
}

void writeBytes(const std::string& path,
                unsigned long long length,
                const std::uint8_t* record,
                std::size_t recordBytes,
                const std::uint8_t* region,
                std::size_t regionBytes,
                bool anew = true) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | (anew ? O_CREAT | O_TRUNC : 0), 0600);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(length)) != 0)
        std::abort();
    auto layAt = [&](unsigned long long offset, const std::uint8_t* bytes, std::size_t n) {
        if (offset < length &&
            ::pwrite(fd, bytes, n < length - offset ? n : length - offset, static_cast<off_t>(offset)) < 0)
            std::abort();
    };
    layAt(versionRecordOffset, record, recordBytes);
    layAt(0, region, regionBytes);
    ::close(fd);
}

// Small, near each admitted length, or past 2 GiB (a 32-bit build without
// large-file support cannot open that).
unsigned long long lengthOf(std::uint32_t choice) {
    const int near = static_cast<std::int8_t>(choice & 0xFF);
    switch (choice >> 30) {
    case 0:
        return choice & 0xFFFF;
    case 1:
        return static_cast<unsigned long long>(static_cast<long long>(shortImageSize) + near);
    case 2:
        return static_cast<unsigned long long>(static_cast<long long>(fullImageSize) + near);
    default:
        return (1ULL << 31) + (choice & 0xFF);
    }
}

struct Planted {
    bool opens; // as the image: a folder, or a regular file with one name
    bool isFolder;
    unsigned long long length; // of a regular file
    int socketFd = -1;
};

// A regular file at a place is kept from one input to the next with its bytes
// laid again: a new file's 16 MiB of hole would cost the kernel fresh pages
// for every read.
struct LaidFile {
    bool present = false;
    std::size_t regionBytes = 0;
};

void relay(const std::string& path,
           LaidFile& laid,
           unsigned long long length,
           const std::uint8_t* record,
           std::size_t recordBytes,
           const std::uint8_t* region,
           std::size_t regionBytes) {
    static const std::uint8_t zeros[4096 + versionRecordSize] = {};
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 || ::pwrite(fd, zeros, laid.regionBytes, 0) < 0 ||
        ::pwrite(fd, zeros, versionRecordSize, static_cast<off_t>(versionRecordOffset)) < 0 ||
        ::ftruncate(fd, static_cast<off_t>(length)) != 0)
        std::abort();
    ::close(fd);
    laid.regionBytes = regionBytes;
    writeBytes(path, length, record, recordBytes, region, regionBytes, false);
}

Planted plant(const char* handheldPath,
              LaidFile& laid,
              int kind,
              unsigned long long length,
              const std::uint8_t* record,
              std::size_t recordBytes,
              const std::uint8_t* region,
              std::size_t regionBytes) {
    const std::string path = root + handheldPath;
    Planted planted{false, false, length};
    if (kind == regularFile && laid.present) {
        relay(path, laid, length, record, recordBytes, region, regionBytes);
        planted.opens = true;
        return planted;
    }
    if (::unlink(path.c_str()) != 0)
        ::rmdir(path.c_str());
    laid = {kind == regularFile, regionBytes};
    switch (kind) {
    case regularFile:
        writeBytes(path, length, record, recordBytes, region, regionBytes);
        planted.opens = true;
        break;
    case folder:
        if (::mkdir(path.c_str(), 0700) != 0)
            std::abort();
        planted.opens = planted.isFolder = true;
        break;
    case fifo:
        if (::mkfifo(path.c_str(), 0600) != 0)
            std::abort();
        break;
    case unixSocket: {
        sockaddr_un address = {};
        if (path.size() >= sizeof address.sun_path)
            break;
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        planted.socketFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (planted.socketFd < 0 ||
            ::bind(planted.socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            std::abort();
        break;
    }
    case linkInside: {
        std::string up;
        for (const char* c = handheldPath + 1; *c; ++c)
            if (*c == '/')
                up += "../";
        if (::symlink((up + "inside").c_str(), path.c_str()) != 0)
            std::abort();
        break;
    }
    case linkOut:
    case hardLinkOut: {
        const std::string target = outside + "/" + (handheldPath == std::string(facts::primaryImagePath) ? "1" : "2");
        ::unlink(target.c_str());
        writeBytes(target, length, record, recordBytes, region, regionBytes);
        if ((kind == linkOut ? ::symlink(target.c_str(), path.c_str()) : ::link(target.c_str(), path.c_str())) != 0)
            std::abort();
        break;
    }
    case hardLinkInside:
        if (::link(insideFile.c_str(), path.c_str()) != 0)
            std::abort();
        break;
    }
    return planted;
}

std::string accessLine(const char* handheldPath) {
    char line[256];
    std::snprintf(line, sizeof line, facts::accessLine, handheldPath);
    return std::string(line) + "\n";
}

std::string takePlatformLog() {
    std::string text;
    int fd = ::open(platformLogPath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return text;
    char chunk[512];
    ssize_t got;
    while ((got = ::read(fd, chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<std::size_t>(got));
    if (::ftruncate(fd, 0) != 0)
        std::abort();
    ::close(fd);
    return text;
}

unsigned short plainSum(const std::uint8_t* bytes, std::size_t n) {
    unsigned short sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum = static_cast<unsigned short>(sum + (i % 2 ? bytes[i] << 8 : bytes[i]));
    return sum;
}

ImageLoadResult expectedLoad(const Planted& planted,
                             const std::uint8_t* record,
                             std::size_t recordBytes,
                             const std::uint8_t* region,
                             std::size_t regionBytes) {
    if (planted.isFolder)
        return {ImageCheck::BadSize, -1};
    const unsigned long long count = planted.length < fullImageSize ? planted.length : fullImageSize;
    const int byteCount = static_cast<int>(count);
    if (count != shortImageSize && count != fullImageSize)
        return {ImageCheck::BadSize, byteCount};
    // Both admitted lengths lie past every region byte; only the full one holds the record.
    unsigned char field[versionRecordSize] = {};
    if (count > versionRecordOffset)
        std::memcpy(field, record, recordBytes);
    if ((field[recordModelCodeField] | field[recordModelCodeField + 1] << 8) != qv7300ModelCode)
        return {ImageCheck::WrongModel, byteCount};
    if ((field[recordChecksumField] | field[recordChecksumField + 1] << 8) != plainSum(region, regionBytes))
        return {ImageCheck::BadChecksum, byteCount};
    return {ImageCheck::Accepted, byteCount};
}

#ifdef ROMWRIGHT_WITHOUT_OPENAT2
// For the rest of the process; every other call goes through.
void refuseOpenat2() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        std::abort();
}
#endif

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
#ifdef ROMWRIGHT_WITHOUT_OPENAT2
    refuseOpenat2();
#endif
    char pattern[] = "/tmp/romwright-loading-fuzz-XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    root = pattern;
    outside = root + "-outside";
    insideFile = root + "/inside";
    platformLogPath = root + facts::platformLog;
    if (::mkdir(outside.c_str(), 0700) != 0)
        std::abort();
    std::atexit(removeFolder);
    std::string command = "mkdir -p '" + root + facts::remoteFolder + "/" + facts::imageSubfolder + "'";
    if (std::system(command.c_str()) != 0)
        std::abort();
    writeBytes(insideFile, fullImageSize, nullptr, 0, nullptr, 0);
    setenv("ROMWRIGHT_DEVICE_ROOT", root.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6)
        return 0;
    const int firstKind = data[0] % kinds;
    const int secondKind = data[1] % kinds;
    const unsigned long long length = lengthOf(data[2] | data[3] << 8 | data[4] << 16 |
                                               static_cast<std::uint32_t>(data[5]) << 24);
    data += 6;
    size -= 6;
    const std::size_t recordBytes = size < versionRecordSize ? size : versionRecordSize;
    const std::uint8_t* region = data + recordBytes;
    const std::size_t regionBytes = size - recordBytes < 4096 ? size - recordBytes : 4096;
    const std::size_t regionLaid = regionBytes < length ? regionBytes : static_cast<std::size_t>(length);

    static LaidFile laidFirst, laidSecond;
    Planted first = plant(facts::primaryImagePath, laidFirst, firstKind, length, data, recordBytes, region,
                          regionBytes);
    Planted second = plant(facts::secondaryImagePath, laidSecond, secondKind, length, data, recordBytes, region,
                           regionBytes);

    const std::vector<int> openBefore = openDescriptors();
    ImageLoadResult result = loadUpdateImage();
    const std::vector<int> openAfter = openDescriptors();
    if (openAfter != openBefore) {
        reportDescriptors(openBefore, openAfter);
        std::abort();
    }

    const Planted* used = first.opens ? &first : second.opens ? &second : nullptr;
    ImageLoadResult expected = used ? expectedLoad(*used, data, recordBytes, region, regionLaid)
                                    : ImageLoadResult{ImageCheck::NotFound, 0};
    std::string expectedLog = accessLine(facts::primaryImagePath);
    if (!first.opens)
        expectedLog += accessLine(facts::secondaryImagePath);
    if (result.check != expected.check || result.byteCount != expected.byteCount || imageFileDescriptor != -1 ||
        takePlatformLog() != expectedLog)
        std::abort();
    for (const Planted* p : {&first, &second})
        if (p->socketFd >= 0)
            ::close(p->socketFd);

    // The buffer is zero again wherever a file's bytes were laid.
    std::memset(imageBuffer, 0, regionLaid);
    std::memset(imageBuffer + versionRecordOffset, 0, versionRecordSize);
    return 0;
}
