#include "pc/afx/Sockets.h"

// Each successful start needs its own clean-up.
static int g_nSocketStarts = 0;

BOOL AfxSocketInit(WSADATA* pData) {
    WSADATA data;
    if (!pData)
        pData = &data;
    const WORD wanted = MAKEWORD(1, 1);
    if (::WSAStartup(wanted, pData) != 0)
        return FALSE;
    // A start can succeed with another version; it is undone before it is counted.
    if (pData->wVersion != wanted) {
        ::WSACleanup();
        return FALSE;
    }
    ++g_nSocketStarts;
    return TRUE;
}

void AfxSocketTerm() {
    for (; g_nSocketStarts > 0; --g_nSocketStarts)
        ::WSACleanup();
}
