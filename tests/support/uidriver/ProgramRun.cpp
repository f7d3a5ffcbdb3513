#include "tests/support/uidriver/ProgramRun.h"

#include "tests/support/pc/TestEnvironment.h"

ProgramRun::~ProgramRun() { stop(); }

bool ProgramRun::start(const std::string& path, const std::string& workingDir, const std::string& arguments) {
    stop();
    // Wine starts its desktop process for the first process that asks for the
    // desktop. Asked by this test and its new program at the same moment, it
    // starts two; the spare one never ends and keeps the test's output open,
    // so the test runner waits for ever. Asking first leaves the program none
    // to start.
    ::GetDesktopWindow();
    std::wstring commandLine = wide("\"" + path + "\"");
    if (!arguments.empty())
        commandLine += wide(" " + arguments);
    const std::wstring folder = wide(workingDir);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    if (!::CreateProcessW(wide(path).c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                          workingDir.empty() ? nullptr : folder.c_str(), &startup, &m_info)) {
        m_info = {};
        return false;
    }
    // Let the program reach its first window before the test looks for it.
    ::WaitForInputIdle(m_info.hProcess, 10000);
    return true;
}

bool ProgramRun::running() const {
    return m_info.hProcess && ::WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT;
}

bool ProgramRun::waitForExit(DWORD timeoutMs, DWORD* exitCode) {
    if (!m_info.hProcess)
        return true;
    if (::WaitForSingleObject(m_info.hProcess, timeoutMs) != WAIT_OBJECT_0)
        return false;
    if (exitCode)
        ::GetExitCodeProcess(m_info.hProcess, exitCode);
    return true;
}

void ProgramRun::stop() {
    if (!m_info.hProcess)
        return;
    if (running()) {
        ::TerminateProcess(m_info.hProcess, 99);
        ::WaitForSingleObject(m_info.hProcess, 5000);
    }
    ::CloseHandle(m_info.hThread);
    ::CloseHandle(m_info.hProcess);
    m_info = {};
}

bool copyFile(const std::string& from, const std::string& to) {
    return ::CopyFileW(wide(from).c_str(), wide(to).c_str(), FALSE) != 0;
}
