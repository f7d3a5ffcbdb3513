#include "PowerStatusManager.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "DevicePath.h"
#include "SystemFacts.h"

PowerStatus parseApmStatus(const std::string& line) {
    PowerStatus status{0, 0xff, 0xff, -1};
    std::istringstream fields(line);
    std::string driverVersion, biosVersion, flags, acLine, battery, batteryFlag, percent;
    if (!(fields >> driverVersion >> biosVersion >> flags >> acLine >> battery >> batteryFlag >> percent))
        return status;
    char* end = nullptr;
    long ac = std::strtol(acLine.c_str(), &end, 0);
    if (end == acLine.c_str() || *end)
        return status;
    status.acLineStatus = static_cast<int>(ac);
    status.batteryStatus = static_cast<int>(std::strtol(battery.c_str(), nullptr, 0));
    status.batteryFlag = static_cast<int>(std::strtol(batteryFlag.c_str(), nullptr, 0));
    status.batteryPercent = static_cast<int>(std::strtol(percent.c_str(), nullptr, 10));
    return status;
}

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
