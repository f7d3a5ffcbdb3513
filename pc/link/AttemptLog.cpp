#include "pc/link/AttemptLog.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "pc/link/LinkClock.h"
#include "pc/link/LinkLogFile.h"
#include "cmake/SystemFacts.h"

namespace {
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
    char line[facts::logLongestLine + 1];
    const std::uint32_t elapsed = linkClockMs() - openedAt;
    const int used = std::snprintf(line, sizeof line, "%5lu.%03lu ", static_cast<unsigned long>(elapsed / 1000),
                                   static_cast<unsigned long>(elapsed % 1000));
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line + used, sizeof line - static_cast<std::size_t>(used), format, arguments);
    va_end(arguments);
    writeLinkLogLine(line);
}
