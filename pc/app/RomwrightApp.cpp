#include "RomwrightApp.h"

#include "CommandLine.h"
#include "GuardNames.h"
#include "NamedMutex.h"
#include "PasswordDlg.h"
#include "RomwrightDlg.h"
#include "resource.h"

CRomwrightApp theApp;

CRomwrightApp::CRomwrightApp() {}

CRomwrightApp::~CRomwrightApp() {}

BOOL CRomwrightApp::InitInstance() {
    // Guards are locals: leaving this function releases them, suite guard first.
    CNamedMutex instanceGuard;
    if (instanceGuard.Create(ROMWRIGHT_INSTANCE_MUTEX, 1, 0) != 1)
        return FALSE;

    // Setting the password talks to nobody: it comes before every box of the
    // update's own start-up.
    if (isPasswordOption(m_lpCmdLine)) {
        setBridgePasswordByDialog();
        return FALSE;
    }

    CNamedMutex suiteGuard;
    if (suiteGuard.Create(ROMWRIGHT_SUITE_LAUNCH_MUTEX, 1, 0) != 1) {
        ::MessageBoxA(nullptr, AfxLoadString(IDS_SYNC_RUNNING), AfxLoadString(IDS_TITLE), MB_OK);
        return FALSE;
    }

    if (!AfxSocketInit()) {
        AfxMessageBox(IDS_SOCKETS_FAILED);
        return FALSE;
    }

    AfxEnableControlContainer();
    Enable3dControlsStatic();

    {
        CRomwrightDlg dlg;
        m_pMainWnd = &dlg;
        dlg.DoModal();
        m_pMainWnd = nullptr;
    }
    return FALSE;
}
