// The environment's power status service: the kernel's APM status line.
#pragma once

#include <string>

struct PowerStatus {
    int acLineStatus; // 0: no external power
    int batteryStatus;
    int batteryFlag;
    int batteryPercent; // -1 when unknown
};

// One line of /proc/apm, e.g. "1.16 1.2 0x03 0x01 0x00 0x01 100% -1 ?".
// An unreadable line, or an AC field that is no number or does not fit an
// int, reads as battery only, so nothing is done on a guess.
PowerStatus parseApmStatus(const std::string& line);

class PowerStatusManager {
public:
    static PowerStatus readStatus();
};
