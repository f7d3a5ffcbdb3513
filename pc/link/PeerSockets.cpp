#include "PeerSockets.h"

namespace {

// Handle values are multiples of 4 and a process holds a few hundred; the
// scan asks each value once, and Winsock refuses those that are no socket.
const UINT_PTR lastHandleValue = 0x10000;

} // namespace

std::vector<PeerSocket> socketsConnectedTo(unsigned long address) {
    std::vector<PeerSocket> found;
    for (UINT_PTR value = 4; value <= lastHandleValue; value += 4) {
        sockaddr_in peer;
        int length = sizeof peer;
        const SOCKET s = static_cast<SOCKET>(value);
        if (getpeername(s, reinterpret_cast<sockaddr*>(&peer), &length) == 0 && peer.sin_family == AF_INET &&
            peer.sin_addr.s_addr == address)
            found.push_back(PeerSocket{s, ntohs(peer.sin_port)});
    }
    return found;
}

void resetConnection(SOCKET s) {
    linger abortive;
    abortive.l_onoff = 1;
    abortive.l_linger = 0;
    setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abortive), sizeof abortive);
    closesocket(s);
}
