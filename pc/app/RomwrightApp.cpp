#include "pc/app/RomwrightApp.h"

#include "pc/link/AppPath.h"
#include "pc/link/AttemptLog.h"
#include "pc/app/AttemptLogStart.h"
#include "pc/app/CommandLine.h"
#include "pc/link/windows/DeviceLink.h"
#include "pc/app/GuardNames.h"
#include "pc/app/NamedMutex.h"
#include "pc/app/PasswordDlg.h"
#include "pc/app/RomwrightDlg.h"
#include "pc/res/resource.h"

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

    // Only on request: the program writes no file of its own otherwise. A
    // log that cannot be written anywhere leaves the update as it is.
    std::wstring logPath;
    if (isLogOption(m_lpCmdLine)) {
        logPath = openAttemptLogFile(CAppPath().GetProgramDir());
        CDeviceLink startingLink;
        writeAttemptLogHeader(startingLink, logPath);
    }

    BOOL ran = RunUpdate();
    attemptLog("program: ends");
    closeAttemptLog();
    return ran;
}

BOOL CRomwrightApp::RunUpdate() {
    CNamedMutex suiteGuard;
    if (suiteGuard.Create(ROMWRIGHT_SUITE_LAUNCH_MUTEX, 1, 0) != 1) {
        attemptLog("start: the synchronisation suite's launch mutex is held; message shown: %s",
                   messageForLog(AfxLoadString(IDS_SYNC_RUNNING)).c_str());
        ::MessageBoxA(nullptr, AfxLoadString(IDS_SYNC_RUNNING), AfxLoadString(IDS_TITLE), MB_OK);
        return FALSE;
    }

    if (!AfxSocketInit()) {
        attemptLog("start: Winsock 1.1 could not be started; message shown: %s",
                   messageForLog(AfxLoadString(IDS_SOCKETS_FAILED)).c_str());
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
