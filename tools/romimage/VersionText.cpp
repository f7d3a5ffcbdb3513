/*
 * Converts versions between dotted hexadecimal text and a 16-bit number with the major part in the
 * high byte.
 */
#include "tools/romimage/VersionText.h"

#include <cstdio>

static bool parseHexByte(const std::string& digits, unsigned& value) {
    if (digits.empty() || digits.size() > 2)
        return false;
    value = 0;
    for (char c : digits) {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
        // "30" gives 3, then 3 * 16 + 0 = 48, which is 0x30.
        value = value * 16 + digit;
    }
    return true;
}

bool parseVersionText(const std::string& text, unsigned short& version) {
    std::string::size_type dot = text.find('.');
    if (dot == std::string::npos)
        return false;
    unsigned major, minor;
    // The split is at the first dot, so "1.3.0" leaves "3.0" as the minor part and is refused.
    if (!parseHexByte(text.substr(0, dot), major) || !parseHexByte(text.substr(dot + 1), minor))
        return false;
    // "1.30" gives 1 << 8 | 0x30 = 0x0130; version is left untouched on failure.
    version = static_cast<unsigned short>(major << 8 | minor);
    return true;
}

std::string versionText(unsigned short version) {
    char text[8];
    std::snprintf(text, sizeof text, "%x.%x", version >> 8, version & 0xFF);
    return text;
}
