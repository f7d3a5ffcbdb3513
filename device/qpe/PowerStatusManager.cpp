#include "PowerStatusManager.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "DevicePath.h"
#include "SystemFacts.h"

namespace {

// A number as the kernel prints it (0x, 0 or decimal prefix), read with the
// same 64-bit width on every build: a 32-bit long would saturate where a
// 64-bit one does not. False when it is no number or does not fit an int.
bool parseNumber(const std::string& text, int base, int& value, const char* allowedEnd = "") {
    errno = 0;
    char* end = nullptr;
    long long parsed = std::strtoll(text.c_str(), &end, base);
    if (end == text.c_str() || std::strcmp(end, allowedEnd) != 0 || errno == ERANGE || parsed < INT_MIN ||
        parsed > INT_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

} // namespace

PowerStatus parseApmStatus(const std::string& line) {
    PowerStatus status{0, 0xff, 0xff, -1};
    std::istringstream fields(line);
    std::string driverVersion, biosVersion, flags, acLine, battery, batteryFlag, percent;
    if (!(fields >> driverVersion >> biosVersion >> flags >> acLine >> battery >> batteryFlag >> percent))
        return status;
    int ac;
    if (!parseNumber(acLine, 0, ac))
        return status;
    status.acLineStatus = ac;
    parseNumber(battery, 0, status.batteryStatus);
    parseNumber(batteryFlag, 0, status.batteryFlag);
    parseNumber(percent, 10, status.batteryPercent, "%");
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
