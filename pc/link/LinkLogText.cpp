#include "pc/link/LinkLogText.h"

#include <cstdio>

#include "pc/link/LinkSockets.h"

std::string secondsText(std::uint32_t ms) {
    char text[32];
    if (ms % 1000 == 0)
        std::snprintf(text, sizeof text, "%lu s", static_cast<unsigned long>(ms / 1000));
    else
        std::snprintf(text, sizeof text, "%lu.%lu s", static_cast<unsigned long>(ms / 1000),
                      static_cast<unsigned long>(ms % 1000 / 100));
    return text;
}

std::string connectOutcomeText(int error, std::uint32_t limitMs) {
    if (error == 0)
        return "connected";
    if (error == socketErrorRefused)
        return "refused: " + systemErrorText(error);
    if (error == socketErrorTimedOut)
        return "no answer within " + secondsText(limitMs) + ": " + systemErrorText(error);
    return "failed: " + systemErrorText(error);
}

std::string printableLine(const std::string& bytes, std::size_t maxBytes) {
    std::string shown;
    const std::size_t shownBytes = bytes.size() < maxBytes ? bytes.size() : maxBytes;
    for (std::size_t i = 0; i < shownBytes; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '\r') {
            shown += "\\r";
        } else if (c == '\\') {
            shown += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            shown += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        }
    }
    if (shownBytes < bytes.size()) {
        char rest[64];
        std::snprintf(rest, sizeof rest, " ... (%lu bytes in all)", static_cast<unsigned long>(bytes.size()));
        shown += rest;
    }
    return shown;
}

std::string sentLineForLog(const std::string& line) {
    if (line.compare(0, 4, "PASS") == 0)
        return "PASS ******";
    return printableLine(line);
}

std::string withoutSecret(const std::string& line, const std::string& secret) {
    if (secret.empty())
        return line;
    std::string shown;
    std::size_t at = 0;
    for (std::size_t found; (found = line.find(secret, at)) != std::string::npos; at = found + secret.size())
        shown += line.substr(at, found - at) + "******";
    return shown + line.substr(at);
}
