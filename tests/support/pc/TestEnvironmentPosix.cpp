// The test environment of the device link's native suites: paths are the
// system's own, the simulator's root is a folder of this machine.
#include "tests/support/pc/TestEnvironment.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "cmake/SystemFacts.h"

LocalPath localPath(const std::string& utf8) { return utf8; }

std::string pathIn(const std::string& folder, const std::string& name) { return folder + "/" + name; }

std::string hostPath(const std::string& unixPath) {
    std::string path = unixPath;
    // Keeps a lone "/" intact, while "/a/b//" becomes "/a/b".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

void startSocketsForTests() {}

std::string simDeviceRoot() { return hostPath(environmentValue("ROMWRIGHT_SIM_ROOT")); }

std::string simRemotePath(const std::string& name) {
    return hostPath(environmentValue("ROMWRIGHT_SIM_ROOT") + facts::remoteFolder + "/" + name);
}

bool simRemoteExists(const std::string& name) {
    struct stat entry;
    // stat follows symbolic links, so a link whose target is gone counts as absent.
    return stat(simRemotePath(name).c_str(), &entry) == 0;
}

namespace {

// Empties the folder before rmdir, which refuses one with entries. Errors are ignored, so calling
// it on a missing folder does nothing.
void removeTree(const std::string& dir) {
    if (DIR* listing = opendir(dir.c_str())) {
        while (dirent* entry = readdir(listing)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string full = dir + "/" + name;
            struct stat kind;
            // lstat looks at the link itself: a symbolic link to a folder is unlinked, and the
            // files it points to stay untouched.
            if (lstat(full.c_str(), &kind) == 0 && S_ISDIR(kind.st_mode))
                removeTree(full);
            else
                unlink(full.c_str());
        }
        closedir(listing);
    }
    rmdir(dir.c_str());
}

// This process's folder of scratch folders; every test process has its own.
const std::string& processScratchFolder() {
    static const std::string dir = [] {
        const std::string temp = environmentValue("TMPDIR");
        // An unset and an empty TMPDIR both fall back to /tmp, so process 42 then gets
        // "/tmp/romwright-tests-42".
        return (temp.empty() ? std::string("/tmp") : temp) + "/romwright-tests-" + std::to_string(getpid());
    }();
    return dir;
}

// atexit takes a function without arguments, hence this wrapper.
void removeProcessScratchFolder() { removeTree(processScratchFolder()); }

} // namespace

std::string makeScratchFolder(const std::string& name) {
    std::string dir = processScratchFolder();
    // Registered once, and after the folder name was built: exit handlers and static destructors
    // run in reverse order, so the name is still alive when the handler uses it.
    static const bool removedAtExit = std::atexit(removeProcessScratchFolder) == 0;
    (void)removedAtExit;
    mkdir(dir.c_str(), 0700);
    dir += "/" + name;
    // A second call with the same name empties the first call's folder.
    removeTree(dir);
    mkdir(dir.c_str(), 0700);
    return dir;
}

// Truncates an existing file; a failed open or write is not reported.
void writeWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool readWholeFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream all;
    // Inserting an empty file's buffer sets the fail state on all, but str() is still empty, so an
    // empty file reads as success.
    all << file.rdbuf();
    bytes = all.str();
    return true;
}

// False when the folder already exists or its parent is missing.
bool makeFolder(const std::string& path) { return mkdir(path.c_str(), 0755) == 0; }

void removeFile(const std::string& path) { unlink(path.c_str()); }

bool makeEmptyFileOfSize(const std::string& path, unsigned long long size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // ftruncate extends the new file to size without writing data; the added range reads as zeros.
    const bool sized = ftruncate(fd, static_cast<off_t>(size)) == 0;
    close(fd);
    return sized;
}

int threadsOfThisProcess() {
    // Linux lists one numbered entry per thread here. Where the folder cannot be opened, the
    // result is -1.
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return -1;
    int count = 0;
    while (dirent* entry = readdir(tasks))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(tasks);
    return count;
}
