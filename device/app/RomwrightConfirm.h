// The confirmation screen: Update starts the update, Cancel abandons it.
#pragma once

#include "device/app/RomwrightConfirmBase.h"

class RomwrightConfirm : public RomwrightConfirmBase {
    Q_OBJECT
public:
    RomwrightConfirm(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags fl = Qt::WindowFlags());
    ~RomwrightConfirm() override;

private slots:
    void cancel();
    void update();
};
