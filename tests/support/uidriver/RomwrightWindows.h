// romwright.exe as the GUI tests and the whole-update driver meet it: a run in a
// folder of its own, and its wizard, message boxes, address and completion
// dialogs found among the windows of that run.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "tests/support/uidriver/ProgramRun.h"
#include "tests/support/uidriver/UiDriver.h"

// Every wait below gives up after this long.
const DWORD kWaitLimitMs = 30000;

inline bool waitUntil(const std::function<bool()>& condition) { return waitUntil(condition, kWaitLimitMs); }

class WizardProcess {
public:
    // Runs folder\romwright.exe as the shell does, in that folder, with the
    // arguments given.
    bool Start(const std::string& folder, const std::string& arguments = "");
    bool Running() const { return m_run.running(); }
    DWORD ProcessId() const { return m_run.processId(); }

    // A visible top-level window of this run matching accept, or nullptr.
    HWND FindWindowNow(const std::function<bool(HWND)>& accept) const;
    // The same, polled until it shows, the program ends or timeoutMs passes.
    HWND WaitForWindow(const std::function<bool(HWND)>& accept, DWORD timeoutMs = kWaitLimitMs) const;

    HWND WaitForMessageBox() const;
    HWND WaitForWizard() const;
    HWND WaitForAddressDialog() const;
    HWND WaitForFinishDialog() const;

    // True when the program ended within timeoutMs; sawBox (if given) tells
    // whether a message box showed meanwhile.
    bool WaitForExit(DWORD timeoutMs = kWaitLimitMs, bool* sawBox = nullptr);

private:
    ProgramRun m_run;
};

bool isWizard(HWND window);
bool isAddressDialog(HWND window);
bool isFinishDialog(HWND window);
bool isProgramMessageBox(HWND window);
