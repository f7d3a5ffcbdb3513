// A blocking job on a thread of its own, watched for progress by its caller,
// which gives up on it when it stalls. Wine's FTP client honours none of the
// client's time limits and a closed handle does not wake its blocked calls, so
// only a caller that stops waiting bounds a stalled peer there.
#pragma once

#include <windows.h>

class CWatchedJob {
public:
    CWatchedJob();
    virtual ~CWatchedJob();

    // The work, on the job's own thread; it calls Progress() after each step
    // that moved it on, and stops at the first step after GivenUp().
    virtual BOOL Run() = 0;

    // On the caller's thread, once the job has stalled: makes its blocked call
    // return where the platform allows it (on Windows, by closing its handles).
    virtual void Interrupt() = 0;

    void Progress();
    bool GivenUp() const;

    // The caller's end of the job; the job's thread holds the other, and the
    // last one deletes it.
    void Release();

private:
    friend BOOL runWatched(CWatchedJob* job, DWORD stallLimitMs);
    static DWORD WINAPI ThreadProc(LPVOID job);

    HANDLE m_hProgress;
    volatile LONG m_nGivenUp;
    volatile LONG m_nRefs;
    BOOL m_bResult;
};

// Runs job->Run() and returns its result, or FALSE when the job goes
// stallLimitMs without progress; a job given up on is interrupted and left to
// end on its own. The caller, who made the job with new, still calls Release().
BOOL runWatched(CWatchedJob* job, DWORD stallLimitMs);
