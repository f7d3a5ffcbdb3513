#include "device/qpe/ApmStatus.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>

namespace {

// A number as the kernel prints it (0x, 0 or decimal prefix), read with the
// same 64-bit width on every build: a 32-bit long would saturate where a
// 64-bit one does not. The whole field must be the number and then
// allowedEnd: strtoll stops at a NUL, which the field may hold. False when it
// is no number or does not fit an int.
bool parseNumber(const std::string& text, int base, int& value, const std::string& allowedEnd = "") {
    errno = 0;
    char* end = nullptr;
    const char* start = text.c_str();
    long long parsed = std::strtoll(start, &end, base);
    if (end == start || text.compare(static_cast<std::size_t>(end - start), std::string::npos, allowedEnd) != 0 ||
        errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX)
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
