#include "pc/link/LinkClock.h"

#include <windows.h>

// GetTickCount: Windows XP has no 64-bit count, and the deadline's modular
// arithmetic needs none.
std::uint32_t linkClockMs() { return GetTickCount(); }
