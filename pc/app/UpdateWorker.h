// The update attempt's worker thread: probe, transfer, install-and-start.
#pragma once

#include <windows.h>

class CDeviceLink;

// Thread routine; pParam is the wizard dialog (CRomwrightDlg). Always returns 0.
DWORD WINAPI UpdateWorkerProc(LPVOID pParam);

// The three steps against link, in order, stopping at the first failure. Each
// result goes to hDlg as WM_UPDATE_EVENT, sent synchronously; the transfer posts
// its progress to hDlg. The PC is kept from sleeping until the last result.
void runUpdateSteps(CDeviceLink& link, HWND hDlg);

// Starts UpdateWorkerProc for pParam and closes the thread handle at once.
// FALSE when the thread could not be created.
BOOL startUpdateWorker(LPVOID pParam);
