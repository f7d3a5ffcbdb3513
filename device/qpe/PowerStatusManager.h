// The environment's power status service: the kernel's APM status line.
#pragma once

#include "device/qpe/ApmStatus.h"

class PowerStatusManager {
public:
    static PowerStatus readStatus();
};
