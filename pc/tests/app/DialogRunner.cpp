/*
 * Pairs a modal dialog with a worker thread that plays the user, and narrows the driver's waits to
 * this process. The worker runs the driver, then a closing loop that ends once DoModal has
 * returned or 20 seconds have passed.
 */
#include "pc/tests/app/DialogRunner.h"

#include <atomic>
#include <thread>

#include "pc/afx/Dialog.h"
#include "tests/support/uidriver/UiDriver.h"

INT_PTR runDialog(CDialog& dialog, const std::function<void()>& driver) {
    std::atomic<bool> done(false);
    std::thread worker([&] {
        driver();
        // Whatever is still open (boxes, then the dialog; some dialogs need
        // two presses) is closed, so that DoModal returns.
        waitUntil(
            [&] {
                if (done)
                    return true;
                if (!dialog.m_hWnd)
                    return false;
                HWND top = dialog.m_hWnd;
                // An enabled window other than the dialog lies on top of it, such as a message
                // box, and has to go first.
                for (HWND window : windowsOf(::GetCurrentProcessId()))
                    if (window != dialog.m_hWnd && ::IsWindowEnabled(window))
                        top = window;
                sendCommand(top, findMessageBox(::GetCurrentProcessId()) == top ? IDOK : IDCANCEL);
                ::Sleep(100);
                return false;
            },
            20000);
    });
    INT_PTR result = dialog.DoModal();
    // Set before the join, because the worker's closing loop ends on it.
    done = true;
    worker.join();
    return result;
}

HWND waitForOwnWindow(const std::string& caption, DWORD timeoutMs) {
    return waitForWindow(caption, ::GetCurrentProcessId(), timeoutMs);
}

HWND waitForOwnMessageBox(DWORD timeoutMs) { return waitForMessageBox(::GetCurrentProcessId(), timeoutMs); }

bool waitForGone(HWND window, DWORD timeoutMs) {
    return waitUntil([&] { return !::IsWindow(window); }, timeoutMs);
}
