// The update sequence on a 16 MiB image (load, checksum, hand-off copy)
// against its floor: one plain read of the same file and one 16 MiB memcpy
// into the same window. Runs interleaved; prints medians and their ratio.
//   romwright_handoff_bench [RUNS]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DevicePlatform.h"
#include "TestDeviceRoot.h"
#include "UpdateSequence.h"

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

double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}
} // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 31;
    TestDeviceRoot root;
    root.putFile(primaryImagePath, makeTestImage(2));
    imageFile = root.hostPath(primaryImagePath);

    updateSequence(); // warm: page cache, window pages, first mappings
    readAndCopy();
    std::vector<double> sequence, floor;
    for (int i = 0; i < runs; ++i) {
        root.clearPlatformLog();
        sequence.push_back(millisecondsOf(updateSequence));
        floor.push_back(millisecondsOf(readAndCopy));
    }
    double s = median(sequence), f = median(floor);
    std::printf("hand-off sequence: %.2f ms, read+memcpy: %.2f ms (median of %d)\n", s, f, runs);
    std::printf("handoff/read+memcpy ratio: %.2f\n", s / f);
    return 0;
}
