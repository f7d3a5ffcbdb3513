// The PC updater's application: guards, sockets, then the wizard dialog.
#pragma once

#include "pc/afx/Afx.h"

class CRomwrightApp : public CWinApp {
public:
    CRomwrightApp();
    ~CRomwrightApp() override;

    // Runs the whole program and returns FALSE, so that it ends right after.
    BOOL InitInstance() override;

private:
    // The suite guard, the sockets and the wizard dialog.
    BOOL RunUpdate();
};

extern CRomwrightApp theApp;
