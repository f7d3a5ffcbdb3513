// The TCP connection to the handheld's command bridge port, which the
// connection probe opens too.
#pragma once

#include <windows.h>
#include <winsock.h>

#include "cmake/SystemFacts.h"

const unsigned short bridgePort = facts::bridgePort;

// How long the bridge port may keep a connect waiting, in milliseconds.
const DWORD bridgeConnectLimitMs = 10000;

// The bridge port at the address whose four bytes are given in network order.
sockaddr_in bridgeSocketAddress(const unsigned char addressBytes[4]);

// A connected, blocking socket that the caller closes, or INVALID_SOCKET (-1)
// when the socket cannot be made or bound or the connect fails or takes longer
// than connectLimitMs. *pError (when given) is then the system's reason,
// WSAETIMEDOUT for a connect that got no answer in time; 0 when connected.
SOCKET openBridgeSocket(const sockaddr_in& to, DWORD connectLimitMs, DWORD* pError = nullptr);
