#include "pc/link/FtpDataPort.h"

#include <cstdio>

namespace {

bool isLoopback(unsigned long address) { return (address >> 24) == 127; }

} // namespace

std::string portArgument(unsigned long address, unsigned short port) {
    char text[32];
    std::snprintf(text, sizeof text, "%lu,%lu,%lu,%lu,%u,%u", (address >> 24) & 0xFF, (address >> 16) & 0xFF,
                  (address >> 8) & 0xFF, address & 0xFF, static_cast<unsigned>(port >> 8),
                  static_cast<unsigned>(port & 0xFF));
    return text;
}

bool dataConnectionAllowed(unsigned long handheld, unsigned long from) {
    return from == handheld || (isLoopback(handheld) && isLoopback(from));
}
