/*
 * Implements the test helpers on the Win32 API. Paths travel as UTF-8 strings and are widened just
 * before each system call. Simulator paths start as Unix paths from the environment and are mapped
 * to drive Z:. Scratch folders sit under one folder per process, which an exit handler deletes.
 */
#include "tests/support/pc/TestEnvironment.h"

#include <windows.h>
#include <tlhelp32.h>
#include <winsock.h>

#include <cstdio>
#include <cstdlib>

#include "cmake/SystemFacts.h"

std::wstring wide(const std::string& utf8) {
    // The first call only measures. The length is passed explicitly, so no terminator is counted,
    // and empty or failed input gives 0 and thus an empty string.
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

LocalPath localPath(const std::string& utf8) { return wide(utf8); }

std::string pathIn(const std::string& folder, const std::string& name) { return folder + "\\" + name; }

std::string hostPath(const std::string& unixPath) { return windowsPathOf(unixPath); }

void startSocketsForTests() {
    // The static initializer runs once, however often tests call this.
    static const bool started = [] {
        WSADATA sockets;
        return WSAStartup(MAKEWORD(1, 1), &sockets) == 0;
    }();
    (void)started;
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
    // Stops at three characters so that the root stays "Z:\"; "/tmp/a/" becomes "Z:\tmp\a".
    while (path.size() > 3 && path.back() == '\\')
        path.pop_back();
    return path;
}

std::string simDeviceRoot() { return windowsPathOf(environmentValue("ROMWRIGHT_SIM_ROOT")); }

std::string simRemotePath(const std::string& name) {
    return windowsPathOf(environmentValue("ROMWRIGHT_SIM_ROOT") + facts::remoteFolder + "/" + name);
}

bool simRemoteExists(const std::string& name) {
    // A folder of that name counts as existing too.
    return GetFileAttributesW(wide(simRemotePath(name)).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Deletes depth first, because RemoveDirectoryW accepts only an empty folder. Failures are
// ignored, so a missing folder is harmless here.
static void removeTree(const std::string& dir) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(wide(dir + "\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::string name = utf8(entry.cFileName);
            // Following these entries would recurse into the same folder or climb into its parent.
            if (name == "." || name == "..")
                continue;
            std::string full = dir + "\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeTree(full);
            else
                DeleteFileW(wide(full).c_str());
        } while (FindNextFileW(find, &entry));
        // Closed before the folder is removed, since an open search handle can keep it in use.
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
        // GetTempPathA ends its result with a backslash. "C:\Temp\" and process 42 give
        // "C:\Temp\romwright-tests-42".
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
    // Fails harmlessly when an earlier call already made the process folder.
    CreateDirectoryW(wide(dir).c_str(), nullptr);
    dir += "\\" + name;
    // Clears what an earlier call with the same name left, so a test must not reuse a name whose
    // files it still needs.
    removeTree(dir);
    CreateDirectoryW(wide(dir).c_str(), nullptr);
    return dir;
}

// Replaces an existing file, and empty bytes give an empty file. A failed open is not reported.
void writeWholeFile(const std::string& path, const std::string& bytes) {
    HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    if (!bytes.empty())
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
}

// bytes is cleared first, so a failed open leaves it empty. Reading fewer bytes than the file's
// size counts as failure.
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

// Also false when the folder already exists; parent folders are not created.
bool makeFolder(const std::string& path) { return CreateDirectoryW(wide(path).c_str(), nullptr) != FALSE; }

void removeFile(const std::string& path) { DeleteFileW(wide(path).c_str()); }

bool makeEmptyFileOfSize(const std::string& path, unsigned long long size) {
    HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    // Moving the pointer alone changes nothing on disk; SetEndOfFile then makes that position the
    // file's length.
    const bool sized = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    return sized;
}

int threadsOfThisProcess() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    int count = 0;
    THREADENTRY32 entry;
    // Thread32First fails unless dwSize is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId())
            ++count;
    CloseHandle(snapshot);
    return count;
}
