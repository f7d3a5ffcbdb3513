#include "pc/link/LocalPath.h"

#include <unistd.h>

#include <vector>

LocalPath programFilePath() {
    // Linux names the running program file here; a Mac build asks
    // _NSGetExecutablePath instead.
    std::vector<char> path(4096);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0)
            return LocalPath();
        if (static_cast<size_t>(n) < path.size())
            return LocalPath(path.data(), static_cast<size_t>(n));
        if (path.size() >= 65536)
            return LocalPath();
        path.resize(path.size() * 2);
    }
}

std::string localPathText(const LocalPath& path) { return path; }
