// The kernel's APM status line read as a power status: a plain function over
// the text, apart from the file it comes from.
#pragma once

#include <string>

struct PowerStatus {
    int acLineStatus; // 0: no external power
    int batteryStatus;
    int batteryFlag;
    int batteryPercent; // -1 when unknown
};

// One line of /proc/apm, e.g. "1.16 1.2 0x03 0x01 0x00 0x01 100% -1 ?".
// An unreadable line, or an AC field that is not wholly a number (a NUL or
// any other stray byte in it) or does not fit an int, reads as battery only,
// so nothing is done on a guess.
PowerStatus parseApmStatus(const std::string& line);
