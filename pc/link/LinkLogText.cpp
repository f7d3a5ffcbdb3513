#include "pc/link/LinkLogText.h"

#include <winsock.h>

#include <cstdio>

#include "pc/link/AttemptLog.h"

std::string secondsText(DWORD ms) {
    char text[32];
    if (ms % 1000 == 0)
        snprintf(text, sizeof text, "%lu s", static_cast<unsigned long>(ms / 1000));
    else
        snprintf(text, sizeof text, "%lu.%lu s", static_cast<unsigned long>(ms / 1000),
                 static_cast<unsigned long>(ms % 1000 / 100));
    return text;
}

std::string connectOutcomeText(DWORD error, DWORD limitMs) {
    if (error == 0)
        return "connected";
    if (error == WSAECONNREFUSED)
        return "refused: " + errorWithName(error);
    if (error == WSAETIMEDOUT)
        return "no answer within " + secondsText(limitMs) + ": " + errorWithName(error);
    return "failed: " + errorWithName(error);
}

std::string printableLine(const std::string& bytes, size_t maxBytes) {
    std::string shown;
    const size_t shownBytes = bytes.size() < maxBytes ? bytes.size() : maxBytes;
    for (size_t i = 0; i < shownBytes; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '\r') {
            shown += "\\r";
        } else if (c == '\\') {
            shown += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            shown += static_cast<char>(c);
        } else {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        }
    }
    if (shownBytes < bytes.size()) {
        char rest[64];
        snprintf(rest, sizeof rest, " ... (%lu bytes in all)", static_cast<unsigned long>(bytes.size()));
        shown += rest;
    }
    return shown;
}

std::string bridgeLineForLog(const std::string& line) {
    std::string text = line;
    if (!text.empty() && text[text.size() - 1] == '\n')
        text.erase(text.size() - 1);
    if (text.compare(0, 5, "PASS ") == 0)
        return "PASS ******";
    return printableLine(text);
}

std::string withoutSecret(const std::string& line, const std::string& secret) {
    if (secret.empty())
        return line;
    std::string shown;
    size_t at = 0;
    for (size_t found; (found = line.find(secret, at)) != std::string::npos; at = found + secret.size())
        shown += line.substr(at, found - at) + "******";
    return shown + line.substr(at);
}
