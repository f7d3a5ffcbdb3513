// The steps of an update that speak to the command bridge port: the
// connection probe and the install-and-start request, each connect and line
// logged. romwright.exe's CDeviceLink and romwright-pc both run them.
#pragma once

#include <cstdint>
#include <string>

#include "pc/link/DeviceAddress.h"
#include "pc/link/LinkSockets.h"
#include "cmake/SystemFacts.h"

// How long the bridge port may keep each wait going, in milliseconds.
struct BridgeLimits {
    std::uint32_t connectMs;  // a connect
    std::uint32_t lineMs;     // one line
    std::uint32_t exchangeMs; // one whole exchange, greeting to reply
};

// The limits the programs run with; tests shorten them.
const BridgeLimits bridgeLimits = {facts::bridgeConnectLimitMs, facts::bridgeLineLimitMs, facts::bridgeExchangeLimitMs};

// The socket to the bridge port (as openBridgeSocket), its outcome logged
// under who ("probe", "bridge").
LinkSocket openLoggedBridgeSocket(const DeviceAddress& address, std::uint32_t connectLimitMs, const char* who);

// True when something at the address accepts a connection on the bridge
// port; the connection is closed at once, nothing sent.
bool probeBridge(const DeviceAddress& address, std::uint32_t connectLimitMs);

// One command on a connection of its own: the argument escaped, logged in as
// root with password; true when the reply was exactly the bridge's okay.
bool sendBridgeCommand(const DeviceAddress& address,
                       const std::string& channel,
                       const std::string& message,
                       std::string argument,
                       const std::string& password,
                       const BridgeLimits& limits);

// The package's install, then the program's start, whatever the install's
// reply was; true only when both were carried out.
bool installAndStart(const DeviceAddress& address, const std::string& password, const BridgeLimits& limits);
