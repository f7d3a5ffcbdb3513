#include "tests/e2e/pc/ThreadStartHold.h"

#include "tests/support/uidriver/UiDriver.h"

namespace {

enum Phase { kStarting, kWatching, kHeld, kFailed };

} // namespace

bool ThreadStartHold::Watch(DWORD processId, DWORD timeoutMs) {
    m_debugger = std::thread([this, processId] { Run(processId); });
    waitUntil([&] { return m_phase != kStarting; }, timeoutMs);
    return m_phase == kWatching;
}

// Ends early on a failure too: if the process exits while being watched, Run sets kFailed and this
// returns false without using up the timeout.
bool ThreadStartHold::WaitUntilHeld(DWORD timeoutMs) {
    waitUntil([&] { return m_phase != kWatching; }, timeoutMs);
    return m_phase == kHeld;
}

void ThreadStartHold::Release() {
    m_release = true;
    if (m_debugger.joinable())
        m_debugger.join();
}

// The debugging calls must all come from the thread that attached.
void ThreadStartHold::Run(DWORD processId) {
    if (!::DebugActiveProcess(processId)) {
        m_phase = kFailed;
        return;
    }
    ::DebugSetProcessKillOnExit(FALSE);
    HANDLE held = nullptr;
    bool attached = false;
    // The 20 ms wait bounds how long Release can go unnoticed when the process raises no events.
    while (!m_release) {
        DEBUG_EVENT event;
        if (!::WaitForDebugEvent(&event, 20))
            continue;
        DWORD status = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
            if (event.u.CreateProcessInfo.hFile)
                ::CloseHandle(event.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (event.u.LoadDll.hFile)
                ::CloseHandle(event.u.LoadDll.hFile);
            break;
        case EXCEPTION_DEBUG_EVENT:
            // The break-in that ends the attach is ours; every other exception is the program's.
            if (!attached && event.u.Exception.ExceptionRecord.ExceptionCode == EXCEPTION_BREAKPOINT) {
                attached = true;
                m_phase = kWatching;
            } else {
                status = DBG_EXCEPTION_NOT_HANDLED;
            }
            break;
        case CREATE_THREAD_DEBUG_EVENT:
            // Threads reported before the break-in were there already.
            if (attached && !held && ::SuspendThread(event.u.CreateThread.hThread) != static_cast<DWORD>(-1)) {
                // The suspend count outlasts ContinueDebugEvent, so the other threads run on while
                // this one stays stopped until the ResumeThread below.
                held = event.u.CreateThread.hThread;
                m_phase = kHeld;
            }
            break;
        case EXIT_PROCESS_DEBUG_EVENT:
            m_release = true;
            break;
        }
        ::ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    }
    if (held)
        ::ResumeThread(held);
    ::DebugActiveProcessStop(processId);
    if (m_phase != kHeld)
        m_phase = kFailed;
}
