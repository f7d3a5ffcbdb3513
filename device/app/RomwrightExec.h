// The progress screen, shown while the firmware rewrites the flash.
#pragma once

#include "device/app/RomwrightExecBase.h"

class RomwrightExec : public RomwrightExecBase {
    Q_OBJECT
public:
    RomwrightExec(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags fl = Qt::WindowFlags());
    ~RomwrightExec() override;
};
