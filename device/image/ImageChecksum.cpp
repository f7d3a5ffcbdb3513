#include "ImageChecksum.h"

#include <cstdint>
#include <cstring>

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Words are summed in 32-bit lanes of 64-bit loads: the sum modulo 0x10000 is
// the same, and the pass runs at memory speed. A lane holds at most 0xFFFF
// added 0x10000 times before it is folded, so it never overflows.
static std::uint32_t laneSums(const unsigned char* data, std::size_t wordCount, std::size_t& done) {
    constexpr std::uint64_t lowWords = 0x0000FFFF0000FFFFull;
    constexpr std::size_t blockLoads = 0x10000;
    std::uint32_t sum = 0;
    std::size_t loads = wordCount / 4;
    std::size_t i = 0;
    while (i < loads) {
        std::size_t end = loads - i < blockLoads ? loads : i + blockLoads;
        std::uint64_t even = 0, odd = 0;
        for (; i < end; ++i) {
            std::uint64_t x;
            std::memcpy(&x, data + i * 8, 8);
            even += x & lowWords;
            odd += (x >> 16) & lowWords;
        }
        // Folded lane by lane: adding the two accumulators first could carry
        // from one lane into the next.
        sum += static_cast<std::uint32_t>(even) + static_cast<std::uint32_t>(even >> 32) +
               static_cast<std::uint32_t>(odd) + static_cast<std::uint32_t>(odd >> 32);
    }
    done = loads * 4;
    return sum;
}
#else
static std::uint32_t laneSums(const unsigned char*, std::size_t, std::size_t& done) {
    done = 0;
    return 0;
}
#endif

unsigned short sumLittleEndianWords(const unsigned char* data, std::size_t wordCount) {
    std::size_t done = 0;
    std::uint32_t sum = laneSums(data, wordCount, done);
    for (std::size_t w = done; w < wordCount; ++w)
        sum += littleEndianWord(data + w * 2);
    return static_cast<unsigned short>(sum & 0xFFFF);
}
