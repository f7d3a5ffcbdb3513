#include "pc/app/AttemptLogStart.h"

#include <windows.h>

#include <cstring>

#include "pc/link/AppPath.h"
#include "pc/link/AttemptLog.h"
#include "pc/link/LinkSockets.h"
#include "pc/link/windows/BridgeSettings.h"
#include "pc/link/windows/DeviceLink.h"
#include "pc/link/ImageVersionProbe.h"
#include "pc/link/LocalFileSize.h"
#include "cmake/SystemFacts.h"
#include "pc/link/WelcomeText.h"

#ifndef ROMWRIGHT_RELEASE_COMMIT
#define ROMWRIGHT_RELEASE_COMMIT ""
#endif

namespace {

// "1.0.0.1": the file version of this program's own version resource.
std::string programVersion() {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(VS_VERSION_INFO), MAKEINTRESOURCEW(16) /* RT_VERSION */);
    HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
    const unsigned char* block = loaded ? static_cast<const unsigned char*>(LockResource(loaded)) : nullptr;
    const DWORD size = found ? SizeofResource(nullptr, found) : 0;
    // The fixed part follows the block's header and key, on a 4-byte boundary.
    for (DWORD at = 0; block && at + sizeof(VS_FIXEDFILEINFO) <= size; at += 4) {
        VS_FIXEDFILEINFO fixed;
        std::memcpy(&fixed, block + at, sizeof fixed);
        if (fixed.dwSignature != 0xFEEF04BD)
            continue;
        char text[48];
        snprintf(text, sizeof text, "%lu.%lu.%lu.%lu", static_cast<unsigned long>(HIWORD(fixed.dwFileVersionMS)),
                 static_cast<unsigned long>(LOWORD(fixed.dwFileVersionMS)),
                 static_cast<unsigned long>(HIWORD(fixed.dwFileVersionLS)),
                 static_cast<unsigned long>(LOWORD(fixed.dwFileVersionLS)));
        return text;
    }
    return "(no version resource)";
}

// The manifest names every Windows up to 10 and 11, so the system reports its
// own numbers here, not those of an older Windows it pretends to be.
std::string windowsVersion() {
    OSVERSIONINFOEXA version;
    std::memset(&version, 0, sizeof version);
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&version)))
        return "(unknown: " + systemErrorText(static_cast<int>(GetLastError())) + ")";
    char text[256];
    snprintf(text, sizeof text, "%lu.%lu build %lu%s%s, %s", static_cast<unsigned long>(version.dwMajorVersion),
             static_cast<unsigned long>(version.dwMinorVersion), static_cast<unsigned long>(version.dwBuildNumber),
             version.szCSDVersion[0] ? " " : "", version.szCSDVersion,
             version.wProductType == VER_NT_WORKSTATION ? "workstation" : "server");
    std::string shown = text;
    // Wine says so through a function of its own; Windows has none of that name.
    typedef const char*(__cdecl * WineVersion)();
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    WineVersion wine = ntdll ? reinterpret_cast<WineVersion>(
                                   reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")))
                             : nullptr;
    if (wine)
        shown += std::string(", under Wine ") + wine();
    return shown;
}

void logLocalFile(const std::wstring& programDir, const char* name, bool isImage) {
    const std::wstring path = pathInFolder(programDir, name);
    unsigned long long size = 0;
    if (!listedFileSize(path, size)) {
        attemptLog("file %s: missing (%s)", name, systemErrorText(static_cast<int>(GetLastError())).c_str());
        return;
    }
    if (!isImage) {
        attemptLog("file %s: %llu bytes", name, size);
        return;
    }
    unsigned short version = 0;
    if (readImageVersionFile(path, &version) == 0)
        attemptLog("file %s: %llu bytes, firmware version %x.%x (0x%04X)", name, size, versionMajor(version),
                   versionMinor(version), version);
    else
        attemptLog("file %s: %llu bytes, no firmware version can be read from it", name, size);
}

// Which password the bridge will get, never the password: whoever reads the
// log for an owner can tell a refused login from a password never set.
const char* bridgePasswordOrigin() {
    BridgePasswordSource source;
    std::string password = bridgePassword(&source);
    SecureZeroMemory(&password[0], password.size());
    switch (source) {
    case BridgePasswordSource::setByOwner:
        return "the one set with romwright.exe /password";
    case BridgePasswordSource::unreadable:
        return "the shipped default: one set with romwright.exe /password cannot be unsealed for this Windows "
               "account";
    case BridgePasswordSource::shippedDefault:
        break;
    }
    return "the shipped default (none set with romwright.exe /password)";
}

} // namespace

std::string logText(const std::wstring& text) {
    if (text.empty())
        return std::string();
    int length = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                     nullptr);
    std::string utf8(length > 0 ? length : 0, '\0');
    if (length > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &utf8[0], length, nullptr,
                            nullptr);
    return utf8;
}

std::wstring openAttemptLogFile(const std::wstring& programDir) {
    std::wstring path = pathInFolder(programDir, facts::attemptLogFileName);
    if (openAttemptLog(path))
        return path;
    wchar_t temporary[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temporary);
    if (length == 0 || length > MAX_PATH)
        return std::wstring();
    std::wstring folder(temporary, length);
    if (!folder.empty() && folder[folder.size() - 1] == L'\\')
        folder.erase(folder.size() - 1);
    path = pathInFolder(folder, facts::attemptLogFileName);
    return openAttemptLog(path) ? path : std::wstring();
}

void writeAttemptLogHeader(CDeviceLink& link, const std::wstring& logPath) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    attemptLog("romwright.exe %s, %s%s; log started %04u-%02u-%02u %02u:%02u:%02u local time", programVersion().c_str(),
               ROMWRIGHT_RELEASE_COMMIT[0] ? "release commit " : "not a release build", ROMWRIGHT_RELEASE_COMMIT,
               now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
    attemptLog("Windows %s", windowsVersion().c_str());
    const std::wstring programDir = link.m_path.GetProgramDir();
    attemptLog("program folder: %s", logText(programDir).c_str());
    attemptLog("log file: %s", logText(logPath).c_str());
    logLocalFile(programDir, facts::packageFileName, false);
    logLocalFile(programDir, facts::imageFileName, true);
    attemptLog("address: %s (FTP port %u, bridge port %u)", link.AddressText().c_str(),
               static_cast<unsigned>(facts::ftpPort), static_cast<unsigned>(facts::bridgePort));
    attemptLog("bridge password: %s", bridgePasswordOrigin());
}

std::string messageForLog(const char* text) {
    // The box's lines are where its text wraps: they join with a space, and
    // a blank line between paragraphs shows as " / ".
    std::string line;
    int breaks = 0;
    for (const char* c = text; c && *c; ++c) {
        if (*c == '\r')
            continue;
        if (*c == '\n') {
            ++breaks;
            continue;
        }
        if (breaks > 0) {
            while (!line.empty() && line[line.size() - 1] == ' ')
                line.erase(line.size() - 1);
            if (!line.empty())
                line += breaks > 1 ? " / " : " ";
            breaks = 0;
            if (*c == ' ')
                continue;
        }
        line += *c;
    }
    return "\"" + line + "\"";
}
