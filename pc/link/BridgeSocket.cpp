#include "pc/link/BridgeSocket.h"

#include <cstring>

sockaddr_in bridgeSocketAddress(const unsigned char addressBytes[4]) {
    sockaddr_in to;
    std::memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_port = htons(bridgePort);
    std::memcpy(&to.sin_addr, addressBytes, 4);
    return to;
}

// A connect that gives up after limitMs, leaving the socket blocking again.
// On failure *pError is the system's reason, WSAETIMEDOUT when nothing
// answered within the limit.
static bool connectWithin(SOCKET s, const sockaddr_in& to, DWORD limitMs, DWORD* pError) {
    u_long nonBlocking = 1;
    if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
        *pError = WSAGetLastError();
        return false;
    }
    if (connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        *pError = WSAGetLastError();
        if (*pError != WSAEWOULDBLOCK)
            return false;
        fd_set writable;
        fd_set failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(s, &writable);
        FD_SET(s, &failed);
        timeval wait;
        wait.tv_sec = static_cast<long>(limitMs / 1000);
        wait.tv_usec = static_cast<long>(limitMs % 1000 * 1000);
        const int ready = select(0, nullptr, &writable, &failed, &wait);
        if (ready <= 0) {
            *pError = ready == 0 ? WSAETIMEDOUT : WSAGetLastError();
            return false;
        }
        int error = 0;
        int length = sizeof error;
        if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) {
            *pError = WSAGetLastError();
            return false;
        }
        if (error != 0 || !FD_ISSET(s, &writable) || FD_ISSET(s, &failed)) {
            *pError = error != 0 ? static_cast<DWORD>(error) : WSAECONNREFUSED;
            return false;
        }
    }
    u_long blocking = 0;
    if (ioctlsocket(s, FIONBIO, &blocking) != 0) {
        *pError = WSAGetLastError();
        return false;
    }
    *pError = 0;
    return true;
}

SOCKET openBridgeSocket(const sockaddr_in& to, DWORD connectLimitMs, DWORD* pError) {
    DWORD error = 0;
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET) {
        error = WSAGetLastError();
    } else {
        sockaddr_in local;
        std::memset(&local, 0, sizeof local);
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        local.sin_port = 0;
        if (bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
            error = WSAGetLastError();
        else
            connectWithin(s, to, connectLimitMs, &error);
        if (error != 0) {
            closesocket(s);
            s = INVALID_SOCKET;
        }
    }
    if (pError)
        *pError = error;
    return s;
}
