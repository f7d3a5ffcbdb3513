#include "BeneathRoot.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "HostRecord.h"

int openBeneathDeviceRoot(const std::string& path, int flags, mode_t mode) {
    const std::string root = deviceRoot();
    if (root.empty())
        return -1;
    std::string::size_type start = path.find_first_not_of('/');
    const std::string relative = start == std::string::npos ? "." : path.substr(start);

    int rootFd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0)
        return -1;
    open_how how = {};
    how.flags = static_cast<unsigned long long>(flags | O_CLOEXEC);
    how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    // A kernel without openat2 refuses here: there is no sound fallback.
    int fd = static_cast<int>(::syscall(SYS_openat2, rootFd, relative.c_str(), &how, sizeof how));
    ::close(rootFd);
    return fd < 0 ? -1 : fd;
}
