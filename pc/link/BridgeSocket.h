// The TCP connection to the handheld's command bridge port, which the
// connection probe opens too.
#pragma once

#include <cstdint>

#include "pc/link/LinkSockets.h"
#include "cmake/SystemFacts.h"

const unsigned short bridgePort = facts::bridgePort;

// The bridge port at the address whose four bytes are given in network order.
LinkAddress bridgeSocketAddress(const unsigned char addressBytes[4]);

// A connected, blocking socket that the caller closes, or noSocket when the
// socket cannot be made or bound or the connect fails or takes longer than
// connectLimitMs. *pError (when given) is then the system's reason,
// socketErrorTimedOut for a connect that got no answer in time; 0 when connected.
LinkSocket openBridgeSocket(const LinkAddress& to, std::uint32_t connectLimitMs, int* pError = nullptr);
