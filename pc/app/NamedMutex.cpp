#include "pc/app/NamedMutex.h"

CNamedMutex::CNamedMutex() : m_hMutex(nullptr) {}

CNamedMutex::~CNamedMutex() { Unlock(); }

int CNamedMutex::Create(const char* name, int bLock, DWORD timeout) {
    if (m_hMutex)
        return 0;
    HANDLE mutex = ::CreateMutexA(nullptr, FALSE, name);
    if (!mutex)
        return 0;
    m_hMutex = mutex;
    if (bLock == 1)
        return Lock(timeout);
    return 1;
}

int CNamedMutex::Lock(DWORD timeout) {
    if (!m_hMutex)
        return 0;
    // A failed wait is no acquisition; only signalled or abandoned counts.
    DWORD result = ::WaitForSingleObject(m_hMutex, timeout);
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED ? 1 : 0;
}

int CNamedMutex::Unlock() {
    if (!m_hMutex)
        return 0;
    // Fails when this process does not own the mutex; closing is what matters.
    ::ReleaseMutex(m_hMutex);
    BOOL closed = ::CloseHandle(m_hMutex);
    m_hMutex = nullptr;
    return closed ? 1 : 0;
}
