#include "pc/app/UpdateWorker.h"

#include "pc/link/AttemptLog.h"
#include "pc/link/windows/DeviceLink.h"
#include "pc/app/RomwrightDlg.h"
#include "pc/app/UpdateEvent.h"

namespace {

// Keeps the system awake while the attempt talks to the handheld: a PC that
// sleeps halfway through the upload breaks the transfer.
class CStayAwake {
public:
    CStayAwake() { SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED); }
    ~CStayAwake() { Release(); }
    void Release() { SetThreadExecutionState(ES_CONTINUOUS); }
    CStayAwake(const CStayAwake&) = delete;
    CStayAwake& operator=(const CStayAwake&) = delete;
};

// The attempt's last event: the system may sleep again while the dialog shows
// its outcome (the send blocks until the user has closed any message box).
void sendLast(CStayAwake& awake, HWND hDlg, WPARAM code, LPARAM failed) {
    awake.Release();
    SendMessage(hDlg, WM_UPDATE_EVENT, code, failed);
}

} // namespace

void runUpdateSteps(CDeviceLink& link, HWND hDlg) {
    CStayAwake awake;
    const DWORD start = GetTickCount();
    attemptLog("attempt: started, address %s", link.AddressText().c_str());

    if (!link.CheckConnection()) {
        attemptLog("attempt: FAILED at the connection probe after %lu ms", GetTickCount() - start);
        sendLast(awake, hDlg, UEV_PROBE_DONE, 1);
        return;
    }
    SendMessage(hDlg, WM_UPDATE_EVENT, UEV_PROBE_DONE, 0);

    const ProgressWindow progress = {hDlg, WM_UPDATE_EVENT, UEV_PROGRESS};
    if (!link.TransferFiles(progress)) {
        attemptLog("attempt: FAILED at the file transfer after %lu ms", GetTickCount() - start);
        sendLast(awake, hDlg, UEV_TRANSFER_DONE, 1);
        return;
    }
    SendMessage(hDlg, WM_UPDATE_EVENT, UEV_TRANSFER_DONE, 0);

    BOOL installed = link.InstallAndStart();
    if (installed)
        attemptLog("attempt: succeeded after %lu ms", GetTickCount() - start);
    else
        attemptLog("attempt: FAILED at the install-and-start request after %lu ms", GetTickCount() - start);
    sendLast(awake, hDlg, UEV_INSTALL_DONE, installed ? 0 : 1);
}

DWORD WINAPI UpdateWorkerProc(LPVOID pParam) {
    CRomwrightDlg* pDlg = static_cast<CRomwrightDlg*>(pParam);
    runUpdateSteps(pDlg->m_link, pDlg->GetSafeHwnd());
    return 0;
}

BOOL startUpdateWorker(LPVOID pParam) {
    HANDLE hThread = CreateThread(nullptr, 0, UpdateWorkerProc, pParam, 0, nullptr);
    if (hThread == nullptr)
        return FALSE;
    CloseHandle(hThread);
    return TRUE;
}
