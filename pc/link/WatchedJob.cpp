#include "WatchedJob.h"

CWatchedJob::CWatchedJob()
    : m_hProgress(CreateEventA(nullptr, FALSE, FALSE, nullptr)), m_nGivenUp(0), m_nRefs(2), m_bResult(FALSE) {}

CWatchedJob::~CWatchedJob() {
    if (m_hProgress)
        CloseHandle(m_hProgress);
}

void CWatchedJob::Progress() { SetEvent(m_hProgress); }

bool CWatchedJob::GivenUp() const { return InterlockedCompareExchange(const_cast<LONG*>(&m_nGivenUp), 0, 0) != 0; }

void CWatchedJob::Release() {
    if (InterlockedDecrement(&m_nRefs) == 0)
        delete this;
}

DWORD WINAPI CWatchedJob::ThreadProc(LPVOID param) {
    CWatchedJob* job = static_cast<CWatchedJob*>(param);
    job->m_bResult = job->Run();
    job->Release();
    return 0;
}

BOOL runWatched(CWatchedJob* job, DWORD stallLimitMs) {
    HANDLE thread = job->m_hProgress ? CreateThread(nullptr, 0, CWatchedJob::ThreadProc, job, 0, nullptr) : nullptr;
    if (!thread) {
        job->Release(); // the thread's end: nothing was started, so nothing was sent
        return FALSE;
    }
    HANDLE waits[] = {thread, job->m_hProgress};
    DWORD woke;
    while ((woke = WaitForMultipleObjects(2, waits, FALSE, stallLimitMs)) == WAIT_OBJECT_0 + 1) {}
    BOOL result = FALSE;
    if (woke == WAIT_OBJECT_0) {
        result = job->m_bResult;
    } else {
        InterlockedExchange(&job->m_nGivenUp, 1);
        job->Interrupt();
    }
    CloseHandle(thread);
    return result;
}
