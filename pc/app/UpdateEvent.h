// The update's private window message to the wizard dialog, and its event
// codes. The worker hands the progress code to the transfer, which knows no
// wizard.
#pragma once

#include <windows.h>

#define WM_UPDATE_EVENT (WM_USER + 101)

// wParam of WM_UPDATE_EVENT.
enum UpdateEventCode {
    UEV_PROBE_DONE = 0,    // sent by the worker; lParam 0 success, 1 failure
    UEV_TRANSFER_DONE = 1, // sent by the worker; lParam 0 success, 1 failure
    UEV_INSTALL_DONE = 2,  // sent by the worker; lParam 0 success, 1 failure
    UEV_PROGRESS = 4,      // posted by the transfer; lParam the percentage 0..100
    UEV_CHECK_IMAGE = 6    // posted by the dialog to itself; lParam 0
};
