// Drives romwright.exe from outside, as a user would: starts it in a folder of
// its own, finds its windows, reads their texts and presses their buttons.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// Every wait below gives up after this long.
const DWORD kWaitLimitMs = 30000;

class WizardProcess {
public:
    WizardProcess() = default;
    ~WizardProcess(); // ends the program if it still runs
    WizardProcess(const WizardProcess&) = delete;
    WizardProcess& operator=(const WizardProcess&) = delete;

    // Starts folder\romwright.exe as the shell does: its quoted path alone on
    // the command line.
    bool Start(const std::string& folder);

    // A visible dialog-class window of this process matching accept; nullptr
    // when none shows within timeoutMs.
    HWND WaitForWindow(const std::function<bool(HWND)>& accept, DWORD timeoutMs = kWaitLimitMs);
    HWND FindWindowNow(const std::function<bool(HWND)>& accept);

    HWND WaitForMessageBox(DWORD timeoutMs = kWaitLimitMs);
    HWND WaitForWizard(DWORD timeoutMs = kWaitLimitMs);
    HWND WaitForAddressDialog(DWORD timeoutMs = kWaitLimitMs);
    HWND WaitForFinishDialog(DWORD timeoutMs = kWaitLimitMs);

    // True when the program ended within timeoutMs. sawBox (if given) tells
    // whether a message box showed meanwhile.
    bool WaitForExit(DWORD timeoutMs = kWaitLimitMs, bool* sawBox = nullptr);
    bool Running() const;

private:
    PROCESS_INFORMATION m_process = {};
};

bool isMessageBox(HWND hWnd);
bool isWizard(HWND hWnd);
bool isAddressDialog(HWND hWnd);
bool isFinishDialog(HWND hWnd);

// The window's text, read through WM_GETTEXT (works across processes).
std::string windowText(HWND hWnd);
std::string itemText(HWND hDlg, int id);
void setItemText(HWND hDlg, int id, const std::string& text);
// A click on the dialog's button id, queued as a user's click would be.
void clickButton(HWND hDlg, int id);
// A key press and release delivered to the dialog's thread queue.
void pressKey(HWND hDlg, UINT virtualKey);

// Polls condition every 20 ms until it holds or timeoutMs passes.
bool waitUntil(const std::function<bool()>& condition, DWORD timeoutMs = kWaitLimitMs);

// String id of the built program's string table.
std::string programString(UINT id);
// The built romwright.exe, as a Windows path.
std::string programPath();
