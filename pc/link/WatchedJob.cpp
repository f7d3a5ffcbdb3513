/*
 * Runs a job on a second thread while the calling thread samples its move counter and processor
 * time, and gives up once neither has counted as movement for the limit. The two signal each other
 * through the job's interlocked fields, and the result is read only after the thread has ended.
 * Two references, one per thread, keep the job alive for whichever finishes last.
 */
#include "WatchedJob.h"

namespace {

// The thread's processor time so far, in 100 ns units; 0 when unknown.
ULONGLONG threadWork(HANDLE thread) {
    FILETIME created, ended, kernel, user;
    if (!GetThreadTimes(thread, &created, &ended, &kernel, &user))
        return 0;
    ULARGE_INTEGER k, u;
    k.LowPart = kernel.dwLowDateTime;
    k.HighPart = kernel.dwHighDateTime;
    u.LowPart = user.dwLowDateTime;
    u.HighPart = user.dwHighDateTime;
    return k.QuadPart + u.QuadPart;
}

// How often the thread's work is looked at: often enough that a short limit
// is kept to within a quarter of it.
DWORD lookInterval(DWORD stallLimitMs) {
    const DWORD quarter = stallLimitMs / 4;
    // A limit of 2000 ms gives 500, 60000 the cap of 1000, and 3 gives 1, as a zero wait would
    // spin.
    return quarter < 1000 ? (quarter ? quarter : 1) : 1000;
}

} // namespace

CWatchedJob::CWatchedJob() : m_nMoves(0), m_nGivenUp(0), m_nWatchActivity(0), m_nRefs(2), m_bResult(FALSE) {}

CWatchedJob::~CWatchedJob() {}

void CWatchedJob::Progress() { InterlockedIncrement(&m_nMoves); }

void CWatchedJob::Activity() {
    if (InterlockedCompareExchange(&m_nWatchActivity, 0, 0))
        InterlockedIncrement(&m_nMoves);
}

void CWatchedJob::WatchActivity() { InterlockedExchange(&m_nWatchActivity, 1); }

// Exchanging 0 for 0 changes nothing and serves as an atomic read.
bool CWatchedJob::GivenUp() const { return InterlockedCompareExchange(const_cast<LONG*>(&m_nGivenUp), 0, 0) != 0; }

void CWatchedJob::Release() {
    if (InterlockedDecrement(&m_nRefs) == 0)
        delete this;
}

DWORD WINAPI CWatchedJob::ThreadProc(LPVOID param) {
    CWatchedJob* job = static_cast<CWatchedJob*>(param);
    // Stored before the release, which may delete the job.
    job->m_bResult = job->Run();
    job->Release();
    return 0;
}

BOOL runWatched(CWatchedJob* job, DWORD stallLimitMs) {
    HANDLE thread = CreateThread(nullptr, 0, CWatchedJob::ThreadProc, job, 0, nullptr);
    if (!thread) {
        job->Release(); // the thread's end: nothing was started, so nothing was sent
        return FALSE;
    }
    const DWORD interval = lookInterval(stallLimitMs);
    DWORD lastMoved = GetTickCount();
    LONG moves = 0;
    ULONGLONG work = threadWork(thread);
    DWORD woke;
    while ((woke = WaitForSingleObject(thread, interval)) == WAIT_TIMEOUT) {
        const LONG nowMoves = InterlockedCompareExchange(&job->m_nMoves, 0, 0);
        const ULONGLONG nowWork = threadWork(thread);
        const bool worked = nowWork != work && InterlockedCompareExchange(&job->m_nWatchActivity, 0, 0);
        // Unsigned subtraction keeps the elapsed time right when the tick count wraps.
        if (nowMoves != moves || worked)
            lastMoved = GetTickCount();
        else if (GetTickCount() - lastMoved >= stallLimitMs)
            break;
        moves = nowMoves;
        work = nowWork;
    }
    BOOL result = FALSE;
    if (woke == WAIT_OBJECT_0) {
        result = job->m_bResult;
    } else {
        // Raised before the interrupt, so that a job woken by it already finds GivenUp() true.
        InterlockedExchange(&job->m_nGivenUp, 1);
        job->Interrupt();
        WaitForSingleObject(thread, jobEndLimitMs);
    }
    CloseHandle(thread);
    return result;
}
