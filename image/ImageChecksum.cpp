#include "image/ImageChecksum.h"

#include <cstdint>
#include <cstring>

#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Eight words side by side: each lane adds modulo 0x10000 on its own, so the
// lanes' total is the sum we want, and the pass runs at memory speed. Targets
// without vector units get the same arithmetic from the compiler, lane by lane.
typedef std::uint16_t WordLanes __attribute__((vector_size(16)));

static std::uint32_t laneSums(const unsigned char* data, std::size_t wordCount, std::size_t& done) {
    constexpr std::size_t lanes = sizeof(WordLanes) / 2;
    WordLanes first = {}, second = {};
    std::size_t pairs = wordCount / (2 * lanes);
    for (std::size_t i = 0; i < pairs; ++i) {
        WordLanes x, y;
        std::memcpy(&x, data + i * 2 * sizeof x, sizeof x);
        std::memcpy(&y, data + i * 2 * sizeof x + sizeof x, sizeof y);
        first += x;
        second += y;
    }
    first += second;
    std::uint32_t sum = 0;
    for (std::size_t lane = 0; lane < lanes; ++lane)
        sum += first[lane];
    done = pairs * 2 * lanes;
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
