// The attempt log's lines on POSIX, as AttemptLog.cpp and LinkLogText.cpp
// write them on Windows, over the seam. It goes when those two are one
// source for both platforms.
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "pc/link/LinkClock.h"
#include "pc/link/LinkLog.h"
#include "pc/link/LinkLogFile.h"
#include "pc/link/LinkSockets.h"

namespace {
// The clock's reading at the last openAttemptLog, which the times in the log count from.
std::uint32_t openedAt = 0;
}

bool openAttemptLog(const LocalPath& path) {
    openedAt = linkClockMs();
    return openLinkLogFile(path);
}

bool attemptLogOpen() { return linkLogFileOpen(); }

void closeAttemptLog() { closeLinkLogFile(); }

void attemptLog(const char* format, ...) {
    if (!linkLogFileOpen())
        return;
    char line[2048];
    // Unsigned subtraction gives the right time even across one wrap of the 32-bit clock. 12345 ms
    // is written as 12.345, padded on the left to line up.
    const std::uint32_t elapsed = linkClockMs() - openedAt;
    int used = std::snprintf(line, sizeof line, "%5lu.%03lu ", static_cast<unsigned long>(elapsed / 1000),
                             static_cast<unsigned long>(elapsed % 1000));
    va_list arguments;
    va_start(arguments, format);
    // The time takes at most 12 characters, so there is always room after it; a message too long
    // for the rest of the buffer is cut, not overrun.
    std::vsnprintf(line + used, sizeof line - used, format, arguments);
    va_end(arguments);
    writeLinkLogLine(line);
}

std::string errorWithName(unsigned long code) { return systemErrorText(static_cast<int>(code)); }

// Tenths are cut, not rounded: 2000 gives "2 s", 1500 gives "1.5 s" and 1999 gives "1.9 s".
std::string secondsText(unsigned long ms) {
    char text[32];
    if (ms % 1000 == 0)
        std::snprintf(text, sizeof text, "%lu s", ms / 1000);
    else
        std::snprintf(text, sizeof text, "%lu.%lu s", ms / 1000, ms % 1000 / 100);
    return text;
}

// limitMs is told only when the connect ran out of time; a refusal or another failure names just
// its error.
std::string connectOutcomeText(unsigned long error, unsigned long limitMs) {
    if (error == 0)
        return "connected";
    if (error == static_cast<unsigned long>(socketErrorRefused))
        return "refused: " + errorWithName(error);
    if (error == static_cast<unsigned long>(socketErrorTimedOut))
        return "no answer within " + secondsText(limitMs) + ": " + errorWithName(error);
    return "failed: " + errorWithName(error);
}

// maxBytes limits the bytes read, not the text made of them, which can be four times as long: a
// line feed becomes \x0A.
std::string printableLine(const std::string& bytes, std::size_t maxBytes) {
    std::string shown;
    const std::size_t shownBytes = bytes.size() < maxBytes ? bytes.size() : maxBytes;
    for (std::size_t i = 0; i < shownBytes; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '\r') {
            shown += "\\r";
        } else if (c == '\\') {
            // Doubled, so that a backslash in the data can't be taken for the start of an escape.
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

// Only the final line feed goes; a CR before it stays and is shown as \r. A password is replaced
// by a fixed number of stars, which hides its length as well.
std::string bridgeLineForLog(const std::string& line) {
    std::string text = line;
    if (!text.empty() && text[text.size() - 1] == '\n')
        text.erase(text.size() - 1);
    if (text.compare(0, 5, "PASS ") == 0)
        return "PASS ******";
    return printableLine(text);
}

std::string withoutSecret(const std::string& line, const std::string& secret) {
    // An empty secret would be found at every position without moving the search on, and the loop
    // below would never end.
    if (secret.empty())
        return line;
    std::string shown;
    std::size_t at = 0;
    // Each round copies the text before the next find and puts stars for the find itself; what
    // follows the last one is added at the return. With secret "xy", "a xy b" becomes "a ******
    // b".
    for (std::size_t found; (found = line.find(secret, at)) != std::string::npos; at = found + secret.size())
        shown += line.substr(at, found - at) + "******";
    return shown + line.substr(at);
}
