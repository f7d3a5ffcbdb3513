#include "device/platform/host/HostRecord.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "device/containment/BeneathRoot.h"
#include "cmake/SystemFacts.h"

std::string deviceRoot() {
    const char* root = std::getenv("ROMWRIGHT_DEVICE_ROOT");
    std::string base = root ? root : "";
    // A root of "/" alone ends up empty and so counts as none.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base;
}

int openBeneathDeviceRoot(const std::string& path, int flags, mode_t mode) {
    const std::string root = deviceRoot();
    if (root.empty())
        return -1;
    int rootFd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0)
        return -1;
    int fd = openBeneath(rootFd, path, flags, mode);
    ::close(rootFd);
    return fd;
}

std::string platformLine(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    // The measuring pass uses up the first list, so the formatting pass needs its own copy.
    va_copy(again, arguments);
    int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    // One byte more for the terminator, which the return leaves out; a formatting error gives an
    // empty line.
    std::vector<char> text(length > 0 ? static_cast<std::size_t>(length) + 1 : 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    return std::string(text.data(), text.size() - 1);
}

void recordPlatformCall(const std::string& line) {
    int fd = openBeneathDeviceRoot(facts::platformLog, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        return;
    std::string text = line + "\n";
    (void)::write(fd, text.data(), text.size());
    ::close(fd);
}
