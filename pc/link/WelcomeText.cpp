/*
 * Splits a version into its two bytes and prints them through the caller's format, measured first
 * so the buffer fits.
 */
#include "pc/link/WelcomeText.h"

#include <cstdio>
#include <vector>

unsigned int versionMajor(unsigned short version) { return (version >> 8) & 0xFF; }

unsigned int versionMinor(unsigned short version) { return version & 0xFF; }

std::string formatWelcome(const std::string& format, unsigned short version) {
    unsigned int major = versionMajor(version);
    unsigned int minor = versionMinor(version);
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
    int length = std::snprintf(nullptr, 0, format.c_str(), major, minor);
    // Negative is a failed conversion, zero an empty result; both give an empty string.
    if (length <= 0)
        return std::string();
    // One more for the terminator snprintf writes, which the returned string leaves out.
    std::vector<char> text(static_cast<size_t>(length) + 1);
    std::snprintf(text.data(), text.size(), format.c_str(), major, minor);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    return std::string(text.data(), static_cast<size_t>(length));
}
