// The update sequence on a 16 MiB image (load, checksum, hand-off copy)
// against its floor: one plain read of the same file and one 16 MiB memcpy
// into the same window.
//   romwright_handoff_bench [RUNS]     both warm, interleaved; prints the two
//                                      medians in milliseconds
//   romwright_handoff_bench --once sequence|floor
//                                      one of them once, as the handheld does it:
//                                      this fresh process, the image file put out
//                                      of the page cache; prints milliseconds and
//                                      "cold", or "warm" when the file stayed cached
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "device/platform/DevicePlatform.h"
#include "tests/support/device/TestDeviceRoot.h"
#include "device/app/UpdateSequence.h"

namespace {
unsigned char plainBuffer[0x1000000];

double millisecondsOf(void (*work)()) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::string imageFile;

void updateSequence() {
    if (const char* failure = runUpdateSequence()) {
        std::fprintf(stderr, "update failed: %s\n", failure);
        std::exit(1);
    }
}

void readAndCopy() {
    int fd = ::open(imageFile.c_str(), O_RDONLY);
    ssize_t count = ::read(fd, plainBuffer, sizeof plainBuffer);
    ::close(fd);
    if (count != static_cast<ssize_t>(sizeof plainBuffer))
        std::exit(1);
    std::memcpy(handOffWindow() + 0x20, plainBuffer, sizeof plainBuffer);
}

// Drops the file's pages from the page cache and tells whether they are gone
// (a file system kept in memory keeps them).
bool evictFromPageCache(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    struct stat info;
    bool cold = ::fstat(fd, &info) == 0 && ::fdatasync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    const size_t size = static_cast<size_t>(info.st_size);
    void* map = cold ? ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
    ::close(fd);
    if (map == MAP_FAILED)
        return false;
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((size + page - 1) / page);
    cold = ::mincore(map, size, resident.data()) == 0 &&
           std::none_of(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; });
    ::munmap(map, size);
    return cold;
}

double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}
} // namespace

int main(int argc, char** argv) {
    TestDeviceRoot root;
    root.putFile(primaryImagePath, makeTestImage(2));
    imageFile = root.hostPath(primaryImagePath);

    if (argc == 3 && std::strcmp(argv[1], "--once") == 0) {
        void (*work)() = std::strcmp(argv[2], "sequence") == 0 ? updateSequence : readAndCopy;
        bool cold = evictFromPageCache(imageFile);
        std::printf("%.3f %s\n", millisecondsOf(work), cold ? "cold" : "warm");
        return 0;
    }

    int runs = argc > 1 ? std::atoi(argv[1]) : 31;

    updateSequence(); // warm: page cache, window pages, first mappings
    readAndCopy();
    std::vector<double> sequence, floor;
    for (int i = 0; i < runs; ++i) {
        root.clearPlatformLog();
        sequence.push_back(millisecondsOf(updateSequence));
        floor.push_back(millisecondsOf(readAndCopy));
    }
    std::printf("%.3f %.3f\n", median(sequence), median(floor));
    return 0;
}
