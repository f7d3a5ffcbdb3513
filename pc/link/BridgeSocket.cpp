#include "pc/link/BridgeSocket.h"

#include <cstring>

LinkAddress bridgeSocketAddress(const unsigned char addressBytes[4]) {
    LinkAddress to;
    std::memcpy(to.bytes, addressBytes, 4);
    to.port = bridgePort;
    return to;
}

LinkSocket openBridgeSocket(const LinkAddress& to, std::uint32_t connectLimitMs, int* pError) {
    int error = 0;
    LinkSocket s = connectWithin(to, connectLimitMs, &error);
    // The bridge's lines are read with a wait before each byte and sent in
    // one call each, on a blocking socket.
    if (s != noSocket && !setSocketBlocking(s, true, &error)) {
        closeSocket(s);
        s = noSocket;
    }
    if (pError)
        *pError = error;
    return s;
}
