// Holds the next thread a process starts before it runs, so that what the
// process showed just before can be pictured, then lets it go on unchanged.
// It attaches as a debugger only for that moment: a new thread is reported to
// a debugger before its first instruction.
#pragma once

#include <windows.h>

#include <atomic>
#include <thread>

class ThreadStartHold {
public:
    ThreadStartHold() = default;
    ~ThreadStartHold() { Release(); }
    ThreadStartHold(const ThreadStartHold&) = delete;
    ThreadStartHold& operator=(const ThreadStartHold&) = delete;

    // True once attached to processId and watching for its next new thread.
    bool Watch(DWORD processId, DWORD timeoutMs);
    // True when that thread has started and is being held.
    bool WaitUntilHeld(DWORD timeoutMs);
    // Lets the held thread run and detaches from the process.
    void Release();

private:
    void Run(DWORD processId);

    std::thread m_debugger;
    std::atomic<int> m_phase{0};
    std::atomic<bool> m_release{false};
};
