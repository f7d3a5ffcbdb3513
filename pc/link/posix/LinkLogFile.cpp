#include "pc/link/LinkLogFile.h"

#include <fcntl.h>
#include <unistd.h>

namespace {
int logFile = -1;
}

bool openLinkLogFile(const LocalPath& path) {
    closeLinkLogFile();
    // O_APPEND: each line's one write lands whole at the end, whichever thread writes.
    logFile = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
    return logFile >= 0;
}

bool linkLogFileOpen() { return logFile >= 0; }

void closeLinkLogFile() {
    if (logFile >= 0)
        close(logFile);
    logFile = -1;
}

void writeLinkLogLine(const std::string& line) {
    if (logFile < 0)
        return;
    const std::string whole = line + "\n";
    // A full disk loses the line; the update itself goes on.
    if (write(logFile, whole.data(), whole.size()) < 0)
        return;
}
