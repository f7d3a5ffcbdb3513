/*
 * Reads the system's monotonic clock as milliseconds cut to 32 bits, so the value wraps about
 * every 49.7 days.
 */
#include "pc/link/LinkClock.h"

#include <time.h>

std::uint32_t linkClockMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(now.tv_nsec) / 1000000u);
}
