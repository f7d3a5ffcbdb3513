// The main screen with the flow of the whole update: it owns the other two
// screens and runs the update slot.
#pragma once

#include "device/app/RomwrightBase.h"

class RomwrightConfirm;
class RomwrightExec;

class Romwright : public RomwrightBase {
    Q_OBJECT
public:
    Romwright(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags fl = Qt::WindowFlags());
    ~Romwright() override;

    // Shows the progress screen and runs execupdate() from the event loop 1 ms later.
    void showexec();
    // Hides every screen and closes this one, which ends the program.
    void closeall();

    RomwrightConfirm* confirmScreen;
    RomwrightExec* execScreen;

private slots:
    void cancel();
    void confirm();
    void execupdate();
};

// The one main screen, set by its constructor; the other screens reach it here.
extern Romwright* romwrightInstance;
