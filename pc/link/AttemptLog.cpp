#include "pc/link/AttemptLog.h"

#include <cstdarg>
#include <cstdio>

#include <winsock.h>

namespace {

HANDLE logFile = INVALID_HANDLE_VALUE;
DWORD openedAt = 0;

struct NamedError {
    DWORD code;
    const char* name;
};

const NamedError namedErrors[] = {
    {ERROR_FILE_NOT_FOUND, "ERROR_FILE_NOT_FOUND"},
    {ERROR_PATH_NOT_FOUND, "ERROR_PATH_NOT_FOUND"},
    {ERROR_ACCESS_DENIED, "ERROR_ACCESS_DENIED"},
    {ERROR_INVALID_HANDLE, "ERROR_INVALID_HANDLE"},
    {ERROR_NO_MORE_FILES, "ERROR_NO_MORE_FILES"},
    {ERROR_WRITE_FAULT, "ERROR_WRITE_FAULT"},
    {ERROR_READ_FAULT, "ERROR_READ_FAULT"},
    {ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER"},
    {ERROR_SHARING_VIOLATION, "ERROR_SHARING_VIOLATION"},
    {ERROR_NOT_ENOUGH_MEMORY, "ERROR_NOT_ENOUGH_MEMORY"},
    {ERROR_HANDLE_EOF, "ERROR_HANDLE_EOF"},
    {ERROR_DISK_FULL, "ERROR_DISK_FULL"},
    {ERROR_TIMEOUT, "ERROR_TIMEOUT"},
    {WSAEINTR, "WSAEINTR"},
    {WSAEBADF, "WSAEBADF"},
    {WSAEACCES, "WSAEACCES"},
    {WSAEFAULT, "WSAEFAULT"},
    {WSAEINVAL, "WSAEINVAL"},
    {WSAEMFILE, "WSAEMFILE"},
    {WSAEWOULDBLOCK, "WSAEWOULDBLOCK"},
    {WSAEINPROGRESS, "WSAEINPROGRESS"},
    {WSAEALREADY, "WSAEALREADY"},
    {WSAENOTSOCK, "WSAENOTSOCK"},
    {WSAEADDRINUSE, "WSAEADDRINUSE"},
    {WSAEADDRNOTAVAIL, "WSAEADDRNOTAVAIL"},
    {WSAENETDOWN, "WSAENETDOWN"},
    {WSAENETUNREACH, "WSAENETUNREACH"},
    {WSAENETRESET, "WSAENETRESET"},
    {WSAECONNABORTED, "WSAECONNABORTED"},
    {WSAECONNRESET, "WSAECONNRESET"},
    {WSAENOBUFS, "WSAENOBUFS"},
    {WSAENOTCONN, "WSAENOTCONN"},
    {WSAESHUTDOWN, "WSAESHUTDOWN"},
    {WSAETIMEDOUT, "WSAETIMEDOUT"},
    {WSAECONNREFUSED, "WSAECONNREFUSED"},
    {WSAEHOSTDOWN, "WSAEHOSTDOWN"},
    {WSAEHOSTUNREACH, "WSAEHOSTUNREACH"},
    {WSANOTINITIALISED, "WSANOTINITIALISED"},
};

} // namespace

bool openAttemptLog(const std::wstring& path) {
    closeAttemptLog();
    // Appending writes land whole at the end, whichever thread writes.
    logFile = CreateFileW(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    openedAt = GetTickCount();
    return logFile != INVALID_HANDLE_VALUE;
}

bool attemptLogOpen() { return logFile != INVALID_HANDLE_VALUE; }

void closeAttemptLog() {
    if (logFile != INVALID_HANDLE_VALUE)
        CloseHandle(logFile);
    logFile = INVALID_HANDLE_VALUE;
}

void attemptLog(const char* format, ...) {
    if (logFile == INVALID_HANDLE_VALUE)
        return;
    char line[2048];
    const DWORD elapsed = GetTickCount() - openedAt;
    int used = snprintf(line, sizeof line, "%5lu.%03lu ", static_cast<unsigned long>(elapsed / 1000),
                        static_cast<unsigned long>(elapsed % 1000));
    va_list arguments;
    va_start(arguments, format);
    int added = vsnprintf(line + used, sizeof line - used - 2, format, arguments);
    va_end(arguments);
    if (added < 0)
        added = 0;
    used += added < static_cast<int>(sizeof line - used - 2) ? added : static_cast<int>(sizeof line - used - 3);
    line[used++] = '\r';
    line[used++] = '\n';
    DWORD written = 0;
    WriteFile(logFile, line, static_cast<DWORD>(used), &written, nullptr);
}

std::string errorWithName(DWORD code) {
    const char* name = "error";
    for (const NamedError& known : namedErrors)
        if (known.code == code)
            name = known.name;
    char text[64];
    snprintf(text, sizeof text, "%s (%lu)", name, static_cast<unsigned long>(code));
    return text;
}
