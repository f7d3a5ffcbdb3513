#include "BeneathRoot.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <vector>

namespace {

std::vector<std::string> pathComponents(const std::string& relative) {
    std::vector<std::string> parts;
    std::string::size_type at = 0;
    while (at <= relative.size()) {
        std::string::size_type end = relative.find('/', at);
        if (end == std::string::npos)
            end = relative.size();
        std::string part = relative.substr(at, end - at);
        if (!part.empty() && part != ".")
            parts.push_back(part);
        at = end + 1;
    }
    return parts;
}

// Where openat2 is missing (an emulator's user mode may not have it), walk the
// path one component at a time and follow no link at all: stricter than the
// kernel's check, and just as unable to leave the root.
int openFollowingNoLink(int rootFd, const std::string& relative, int flags, mode_t mode) {
    std::vector<std::string> parts = pathComponents(relative);
    for (const std::string& part : parts)
        if (part == "..")
            return -1;
    int dir = ::dup(rootFd);
    for (std::size_t i = 0; dir >= 0 && i + 1 < parts.size(); ++i) {
        int next = ::openat(dir, parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(dir);
        dir = next;
    }
    if (dir < 0)
        return -1;
    const char* last = parts.empty() ? "." : parts.back().c_str();
    int fd = ::openat(dir, last, flags | O_NOFOLLOW | O_CLOEXEC, mode);
    ::close(dir);
    return fd;
}

} // namespace

int openBeneath(int rootFd, const std::string& path, int flags, mode_t mode) {
    std::string::size_type start = path.find_first_not_of('/');
    const std::string relative = start == std::string::npos ? "." : path.substr(start);
    open_how how = {};
    how.flags = static_cast<unsigned long long>(flags | O_CLOEXEC);
    how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    int fd = static_cast<int>(::syscall(SYS_openat2, rootFd, relative.c_str(), &how, sizeof how));
    if (fd < 0 && errno == ENOSYS)
        fd = openFollowingNoLink(rootFd, relative, flags, how.mode);
    return fd < 0 ? -1 : fd;
}
