#include "device/containment/BeneathRoot.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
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
// path one component at a time and follow no link: the same rule as the
// kernel's check below.
int openFollowingNoLink(int rootFd, const std::string& relative, int flags, mode_t mode) {
    std::vector<std::string> parts = pathComponents(relative);
    for (const std::string& part : parts)
        if (part == "..") {
            errno = EXDEV;
            return -1;
        }
    int dir = ::dup(rootFd);
    for (std::size_t i = 0; dir >= 0 && i + 1 < parts.size(); ++i) {
        int next = ::openat(dir, parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(dir);
        dir = next;
    }
    if (dir < 0)
        return -1;
    const char* last = parts.empty() ? "." : parts.back().c_str();
    int fd = ::openat(dir, last, flags | O_NOFOLLOW, mode);
    int openError = errno;
    ::close(dir);
    errno = openError;
    return fd;
}

// Only a folder, or a regular file with no other name: a FIFO, a socket or a
// device could block or act, and a second name (a hard link) may lie outside
// the root, where a link out is refused too.
bool isPlainPlace(int fd) {
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return false;
    if (S_ISDIR(info.st_mode))
        return true;
    if (!S_ISREG(info.st_mode)) {
        errno = ENXIO;
        return false;
    }
    if (info.st_nlink != 1) {
        errno = EXDEV;
        return false;
    }
    return true;
}

} // namespace

int openBeneath(int rootFd, const std::string& path, int flags, mode_t mode) {
    std::string::size_type start = path.find_first_not_of('/');
    const std::string relative = start == std::string::npos ? "." : path.substr(start);
    // Opened without blocking and without truncating, so that nothing happens
    // to what lies there before it is judged; large files open as small ones do.
    const int openFlags = (flags & ~O_TRUNC) | O_NONBLOCK | O_NOCTTY | O_LARGEFILE | O_CLOEXEC;
    open_how how = {};
    how.flags = static_cast<unsigned long long>(openFlags);
    how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    int fd = static_cast<int>(::syscall(SYS_openat2, rootFd, relative.c_str(), &how, sizeof how));
    if (fd < 0 && errno == ENOSYS)
        fd = openFollowingNoLink(rootFd, relative, openFlags, how.mode);
    if (fd < 0)
        return -1;
    if (!isPlainPlace(fd) || (!(flags & O_NONBLOCK) && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) ||
        ((flags & O_TRUNC) && (flags & O_ACCMODE) != O_RDONLY && ::ftruncate(fd, 0) != 0)) {
        int refusal = errno;
        ::close(fd);
        errno = refusal;
        return -1;
    }
    return fd;
}
