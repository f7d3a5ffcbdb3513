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
    // return and lets go of everything it holds open, as far as the platform
    // allows it.
    virtual void Interrupt() = 0;

    // A step done; cheap enough for every piece of an upload.
    void Progress();
    // Something moved inside a step (the client reports traffic); it counts
    // only once WatchActivity() was called.
    void Activity();
    // From now on activity counts as progress, and so does any work of the
    // job's own thread: a call that waits on a silent peer uses none, one that
    // reads it does (Wine's FTP client reads a listing a byte at a time
    // without a word to its caller).
    void WatchActivity();
    bool GivenUp() const;

    // The caller's end of the job; the job's thread holds the other, and the
    // last one deletes it.
    void Release();

private:
    friend BOOL runWatched(CWatchedJob* job, DWORD stallLimitMs);
    static DWORD WINAPI ThreadProc(LPVOID job);

    volatile LONG m_nMoves;
    volatile LONG m_nGivenUp;
    volatile LONG m_nWatchActivity;
    volatile LONG m_nRefs;
    BOOL m_bResult;
};

// How long the caller waits for a job given up on to end once interrupted,
// before it goes on without it.
const DWORD jobEndLimitMs = 5000;

// Runs job->Run() and returns its result, or FALSE when the job goes
// stallLimitMs without progress; a job given up on is interrupted and waited
// for up to jobEndLimitMs, so that whatever comes next does not meet it. The
// caller, who made the job with new, still calls Release().
BOOL runWatched(CWatchedJob* job, DWORD stallLimitMs);
