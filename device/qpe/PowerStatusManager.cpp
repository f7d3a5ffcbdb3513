#include "device/qpe/PowerStatusManager.h"

#include <fcntl.h>
#include <unistd.h>

#include "device/platform/DevicePath.h"
#include "cmake/SystemFacts.h"

PowerStatus PowerStatusManager::readStatus() {
    // One short line; without blocking, so that no planted pipe can hold the updater.
    std::string line;
    int fd = openDevicePath(facts::apmStatusFile, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        char text[256];
        ssize_t got = ::read(fd, text, sizeof text);
        if (got > 0)
            line.assign(text, static_cast<size_t>(got));
        ::close(fd);
    }
    return parseApmStatus(line.substr(0, line.find('\n')));
}
