#include "tests/support/pc/TestEnvironment.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "cmake/SystemFacts.h"

std::wstring wide(const std::string& utf8) {
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &text[0], n);
    return text;
}

std::string utf8(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], n, nullptr, nullptr);
    return bytes;
}

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string windowsPathOf(const std::string& unixPath) {
    std::string path = "Z:" + unixPath;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    while (path.size() > 3 && path.back() == '\\')
        path.pop_back();
    return path;
}

std::string simDeviceRoot() { return windowsPathOf(environmentValue("ROMWRIGHT_SIM_ROOT")); }

std::string simRemotePath(const std::string& name) {
    return windowsPathOf(environmentValue("ROMWRIGHT_SIM_ROOT") + facts::remoteFolder + "/" + name);
}

bool simRemoteExists(const std::string& name) {
    return GetFileAttributesW(wide(simRemotePath(name)).c_str()) != INVALID_FILE_ATTRIBUTES;
}

static void removeTree(const std::string& dir) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(wide(dir + "\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::string name = utf8(entry.cFileName);
            if (name == "." || name == "..")
                continue;
            std::string full = dir + "\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeTree(full);
            else
                DeleteFileW(wide(full).c_str());
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    RemoveDirectoryW(wide(dir).c_str());
}

// This process's folder of scratch folders; every test process has its own.
static const std::string& processScratchFolder() {
    static const std::string dir = [] {
        char temp[MAX_PATH];
        DWORD n = GetTempPathA(sizeof temp, temp);
        std::string base(temp, n);
        while (!base.empty() && base.back() == '\\')
            base.pop_back();
        return base + "\\romwright-tests-" + std::to_string(GetCurrentProcessId());
    }();
    return dir;
}

// The prefix outlives every test run: without this, each test process would
// leave its images behind in it.
static void removeProcessScratchFolder() { removeTree(processScratchFolder()); }

std::string makeScratchFolder(const std::string& name) {
    std::string dir = processScratchFolder();
    // Registered after the name was made, so it runs before the name is destroyed.
    static const bool removedAtExit = std::atexit(removeProcessScratchFolder) == 0;
    (void)removedAtExit;
    CreateDirectoryW(wide(dir).c_str(), nullptr);
    dir += "\\" + name;
    removeTree(dir);
    CreateDirectoryW(wide(dir).c_str(), nullptr);
    return dir;
}

void writeWholeFile(const std::string& path, const std::string& bytes) {
    HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    if (!bytes.empty())
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
}

bool readWholeFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD size = GetFileSize(h, nullptr);
    bytes.resize(size);
    DWORD got = 0;
    bool ok = size == 0 || (ReadFile(h, &bytes[0], size, &got, nullptr) && got == size);
    CloseHandle(h);
    return ok;
}
