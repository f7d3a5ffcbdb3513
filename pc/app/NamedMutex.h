// A named system mutex, used as a guard against other programs.
#pragma once

#include <windows.h>

#include "pc/afx/Object.h"

class CNamedMutex : public CObject {
public:
    CNamedMutex();
    ~CNamedMutex() override;

    // Creates or opens the mutex name; with bLock exactly 1 also takes it
    // (Lock(timeout)). 1 on success; 0 when a handle is held already, the
    // mutex cannot be had, or it could not be taken.
    virtual int Create(const char* name, int bLock, DWORD timeout);
    // 1 when the mutex was taken (also from an owner that ended without
    // releasing it); 0 on time-out, failure, or without a handle.
    virtual int Lock(DWORD timeout);
    // Releases (if owned) and closes the handle; the close's result, or 0
    // without a handle.
    virtual int Unlock();

    HANDLE m_hMutex;
};
