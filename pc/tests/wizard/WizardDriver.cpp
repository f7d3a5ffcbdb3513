#include "WizardDriver.h"

#include "TestEnvironment.h"

#include <vector>

namespace {

struct Search {
    DWORD processId;
    const std::function<bool(HWND)>* accept;
    HWND found;
};

BOOL CALLBACK visitTopWindow(HWND hWnd, LPARAM lParam) {
    Search* search = reinterpret_cast<Search*>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(hWnd, &owner);
    if (owner != search->processId || !IsWindowVisible(hWnd))
        return TRUE;
    char className[64] = "";
    GetClassNameA(hWnd, className, sizeof className);
    if (std::string(className) != "#32770" || !(*search->accept)(hWnd))
        return TRUE;
    search->found = hWnd;
    return FALSE;
}

} // namespace

WizardProcess::~WizardProcess() {
    if (!m_process.hProcess)
        return;
    if (Running()) {
        TerminateProcess(m_process.hProcess, 1);
        WaitForSingleObject(m_process.hProcess, 10000);
    }
    CloseHandle(m_process.hThread);
    CloseHandle(m_process.hProcess);
}

bool WizardProcess::Start(const std::string& folder) {
    std::string exe = folder + "\\romwright.exe";
    std::string commandLine = "\"" + exe + "\"";
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    return CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          folder.c_str(), &startup, &m_process) != FALSE;
}

HWND WizardProcess::FindWindowNow(const std::function<bool(HWND)>& accept) {
    Search search = {m_process.dwProcessId, &accept, nullptr};
    EnumWindows(visitTopWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WizardProcess::WaitForWindow(const std::function<bool(HWND)>& accept, DWORD timeoutMs) {
    HWND found = nullptr;
    waitUntil([&] { return (found = FindWindowNow(accept)) != nullptr || !Running(); }, timeoutMs);
    return found;
}

HWND WizardProcess::WaitForMessageBox(DWORD timeoutMs) { return WaitForWindow(isMessageBox, timeoutMs); }
HWND WizardProcess::WaitForWizard(DWORD timeoutMs) { return WaitForWindow(isWizard, timeoutMs); }
HWND WizardProcess::WaitForAddressDialog(DWORD timeoutMs) { return WaitForWindow(isAddressDialog, timeoutMs); }
HWND WizardProcess::WaitForFinishDialog(DWORD timeoutMs) { return WaitForWindow(isFinishDialog, timeoutMs); }

bool WizardProcess::Running() const {
    return m_process.hProcess && WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT;
}

bool WizardProcess::WaitForExit(DWORD timeoutMs, bool* sawBox) {
    bool box = false;
    bool ended = waitUntil([&] {
        box = box || FindWindowNow(isMessageBox) != nullptr;
        return !Running();
    }, timeoutMs);
    if (sawBox)
        *sawBox = box;
    return ended;
}

// A message box's text is the static control 0xFFFF; the wizard has none.
bool isMessageBox(HWND hWnd) { return GetDlgItem(hWnd, 0xFFFF) != nullptr; }
bool isWizard(HWND hWnd) { return GetDlgItem(hWnd, 1000) != nullptr && GetDlgItem(hWnd, 1012) != nullptr; }
bool isAddressDialog(HWND hWnd) { return GetDlgItem(hWnd, 1004) != nullptr && GetDlgItem(hWnd, 1) != nullptr; }
bool isFinishDialog(HWND hWnd) { return GetDlgItem(hWnd, 1010) != nullptr && GetDlgItem(hWnd, 1013) != nullptr; }

std::string windowText(HWND hWnd) {
    char text[4096] = "";
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(hWnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                             SMTO_ABORTIFHUNG, 5000, &length))
        return std::string();
    return std::string(text, length);
}

std::string itemText(HWND hDlg, int id) {
    HWND item = GetDlgItem(hDlg, id);
    return item ? windowText(item) : std::string();
}

void setItemText(HWND hDlg, int id, const std::string& text) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(GetDlgItem(hDlg, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                        SMTO_ABORTIFHUNG, 5000, &ignored);
}

void clickButton(HWND hDlg, int id) { PostMessageA(GetDlgItem(hDlg, id), BM_CLICK, 0, 0); }

void pressKey(HWND hDlg, UINT virtualKey) {
    PostMessageA(hDlg, WM_KEYDOWN, virtualKey, 1);
    PostMessageA(hDlg, WM_KEYUP, virtualKey, 0xC0000001);
}

bool waitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        if (condition())
            return true;
        if (GetTickCount() - start >= timeoutMs)
            return false;
        Sleep(20);
    }
}

std::string programPath() { return windowsPathOf(ROMWRIGHT_PROGRAM); }

std::string programString(UINT id) {
    static HMODULE program = LoadLibraryExA(programPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    char text[4096] = "";
    int length = program ? LoadStringA(program, id, text, sizeof text) : 0;
    return std::string(text, length > 0 ? length : 0);
}
