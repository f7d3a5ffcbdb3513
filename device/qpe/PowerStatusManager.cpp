#include "PowerStatusManager.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "DevicePath.h"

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
    std::ifstream apm(resolveDevicePath("/proc/apm"));
    std::string line;
    std::getline(apm, line);
    return parseApmStatus(line);
}
