// imageChecksum() over the image buffer against a plain read pass over the
// same bytes, the memory-bandwidth floor. The two alternate, and each keeps
// the median of its runs; prints the two medians in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "device/image/UpdateImage.h"

namespace {

// Reads every byte of the region once, 16 bytes at a time with the cheapest
// operation there is, so it is the floor the checksum is held to.
typedef std::uint64_t Chunk __attribute__((vector_size(16)));

std::uint64_t plainReadPass(const unsigned char* data, std::size_t size) {
    Chunk first = {}, second = {};
    for (std::size_t i = 0; i + 2 * sizeof(Chunk) <= size; i += 2 * sizeof(Chunk)) {
        Chunk x, y;
        std::memcpy(&x, data + i, sizeof x);
        std::memcpy(&y, data + i + sizeof x, sizeof y);
        first ^= x;
        second ^= y;
    }
    first ^= second;
    return first[0] ^ first[1];
}

template <typename Work> double seconds(Work work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 101;
    if (runs < 1)
        runs = 1;
    std::mt19937_64 gen(42);
    for (std::size_t i = 0; i < sizeof imageBuffer; i += 8) {
        std::uint64_t x = gen();
        std::memcpy(imageBuffer + i, &x, 8);
    }

    volatile unsigned sink = 0;
    std::vector<double> checksumTimes, plainTimes;
    for (int r = 0; r < runs; ++r) {
        checksumTimes.push_back(seconds([&] { sink = sink + imageChecksum(); }));
        plainTimes.push_back(
            seconds([&] { sink = sink + static_cast<unsigned>(plainReadPass(imageBuffer, checksumRegionSize)); }));
    }
    std::printf("%.3f %.3f\n", median(checksumTimes) * 1e3, median(plainTimes) * 1e3);
    return 0;
}
