/*
 * Starts the program and recognises its windows by the control ids they contain, whatever their
 * captions. The finders try a predicate on each visible top-level window of the run, and the
 * waiting forms repeat that through waitUntil. Start has to succeed first: until then the process
 * id is 0, which windowsOf takes to mean any process.
 */
#include "tests/support/uidriver/RomwrightWindows.h"

#include "pc/res/resource.h"

namespace {

bool hasControls(HWND window, std::initializer_list<int> ids) {
    for (int id : ids)
        if (!control(window, id))
            return false;
    return true;
}

} // namespace

bool WizardProcess::Start(const std::string& folder, const std::string& arguments) {
    return m_run.start(folder + "\\romwright.exe", folder, arguments);
}

HWND WizardProcess::FindWindowNow(const std::function<bool(HWND)>& accept) const {
    for (HWND window : windowsOf(m_run.processId()))
        if (accept(window))
            return window;
    return nullptr;
}

HWND WizardProcess::WaitForWindow(const std::function<bool(HWND)>& accept, DWORD timeoutMs) const {
    HWND found = nullptr;
    // The search comes before the check on the program, so a program that has ended still gets one
    // look and then stops the wait early with nullptr.
    waitUntil([&] { return (found = FindWindowNow(accept)) != nullptr || !Running(); }, timeoutMs);
    return found;
}

HWND WizardProcess::WaitForMessageBox() const { return WaitForWindow(isProgramMessageBox); }
HWND WizardProcess::WaitForWizard() const { return WaitForWindow(isWizard); }
HWND WizardProcess::WaitForAddressDialog() const { return WaitForWindow(isAddressDialog); }
HWND WizardProcess::WaitForFinishDialog() const { return WaitForWindow(isFinishDialog); }

bool WizardProcess::WaitForExit(DWORD timeoutMs, bool* sawBox) {
    bool box = false;
    bool ended = waitUntil(
        [&] {
            // Once set, box stays set and the search is skipped. A box that opens and closes
            // between two polls goes unnoticed.
            box = box || FindWindowNow(isProgramMessageBox) != nullptr;
            return !Running();
        },
        timeoutMs);
    if (sawBox)
        *sawBox = box;
    return ended;
}

// By the controls that only that window has.
bool isWizard(HWND window) { return hasControls(window, {IDC_UPDATE, IDC_PROGRESS}); }
bool isAddressDialog(HWND window) { return hasControls(window, {IDC_OCTET1, IDOK}); }
bool isFinishDialog(HWND window) { return hasControls(window, {IDC_MESSAGE, IDC_PICTURE}); }
// A message box's text is the static control 0xFFFF; the dialogs have none.
bool isProgramMessageBox(HWND window) {
    // A longer class name is cut to 15 characters and still cannot equal #32770.
    char kind[16] = "";
    GetClassNameA(window, kind, sizeof kind);
    return std::string(kind) == "#32770" && control(window, 0xFFFF) != nullptr;
}
