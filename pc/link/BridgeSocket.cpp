/*
 * Opens a TCP connection whose connect phase has a time limit. The socket is made non-blocking,
 * the connect is started and awaited with select, and blocking mode is restored before the caller
 * gets it. On failure connectWithin leaves the socket open, and openBridgeSocket closes it.
 */
#include "BridgeSocket.h"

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
static bool connectWithin(SOCKET s, const sockaddr_in& to, DWORD limitMs) {
    u_long nonBlocking = 1;
    if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0)
        return false;
    if (connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        // WSAEWOULDBLOCK means the connect is under way; any other error is final.
        if (WSAGetLastError() != WSAEWOULDBLOCK)
            return false;
        fd_set writable;
        fd_set failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(s, &writable);
        // Winsock reports a failed connect in the exception set, not the writable one, so watching
        // both ends the wait at once instead of after the full limit.
        FD_SET(s, &failed);
        timeval wait;
        wait.tv_sec = static_cast<long>(limitMs / 1000);
        // The remainder becomes microseconds: 1500 ms gives 1 s and 500000.
        wait.tv_usec = static_cast<long>(limitMs % 1000 * 1000);
        if (select(0, nullptr, &writable, &failed, &wait) != 1 || !FD_ISSET(s, &writable))
            return false;
        int error = 0;
        int length = sizeof error;
        if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0 || error != 0)
            return false;
    }
    u_long blocking = 0;
    return ioctlsocket(s, FIONBIO, &blocking) == 0;
}

SOCKET openBridgeSocket(const sockaddr_in& to, DWORD connectLimitMs) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET)
        return INVALID_SOCKET;

    sockaddr_in local;
    std::memset(&local, 0, sizeof local);
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = 0;
    if (bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        !connectWithin(s, to, connectLimitMs)) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}
