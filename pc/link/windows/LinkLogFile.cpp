#include "pc/link/LinkLogFile.h"

#include <windows.h>

namespace {
HANDLE logFile = INVALID_HANDLE_VALUE;
}

bool openLinkLogFile(const LocalPath& path) {
    closeLinkLogFile();
    // Appending writes land whole at the end, whichever thread writes.
    logFile = CreateFileW(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    return logFile != INVALID_HANDLE_VALUE;
}

bool linkLogFileOpen() { return logFile != INVALID_HANDLE_VALUE; }

void closeLinkLogFile() {
    if (logFile != INVALID_HANDLE_VALUE)
        CloseHandle(logFile);
    logFile = INVALID_HANDLE_VALUE;
}

void writeLinkLogLine(const std::string& line) {
    if (logFile == INVALID_HANDLE_VALUE)
        return;
    const std::string whole = line + "\r\n";
    DWORD written = 0;
    WriteFile(logFile, whole.data(), static_cast<DWORD>(whole.size()), &written, nullptr);
}
