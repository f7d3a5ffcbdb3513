// One run of a Windows program started by a test; stopped when the object goes.
#pragma once

#include <windows.h>

#include <string>

class ProgramRun {
public:
    ProgramRun() = default;
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Runs path (quoted on its command line, as the shell starts programs,
    // followed by arguments) in the folder workingDir (empty: the test's own);
    // all three UTF-8.
    bool start(const std::string& path, const std::string& workingDir = "", const std::string& arguments = "");
    DWORD processId() const { return m_info.dwProcessId; }
    bool running() const;
    // False when the program was still running after timeoutMs.
    bool waitForExit(DWORD timeoutMs, DWORD* exitCode = nullptr);
    // Ends the program if it still runs.
    void stop();

private:
    PROCESS_INFORMATION m_info = {};
};

// Copies a file (UTF-8 paths); false when that failed.
bool copyFile(const std::string& from, const std::string& to);
