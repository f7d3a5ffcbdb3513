#include "pc/link/BridgeClient.h"

#include "pc/link/BridgeLines.h"
#include "pc/link/BridgeProtocol.h"
#include "pc/link/BridgeSocket.h"
#include "pc/link/AttemptLog.h"
#include "pc/link/LinkLogText.h"
#include "pc/link/LinkStop.h"

LinkSocket openLoggedBridgeSocket(const DeviceAddress& address, std::uint32_t connectLimitMs, const char* who) {
    unsigned char bytes[4];
    deviceAddressBytes(address.n1, address.n2, address.n3, address.n4, bytes);
    int error = 0;
    LinkSocket s = openBridgeSocket(bridgeSocketAddress(bytes), connectLimitMs, &error);
    if (s == noSocket && takeLinkStop()) {
        attemptLog("%s: %s port %u: stopped by the owner", who, deviceAddressText(address).c_str(),
                   static_cast<unsigned>(bridgePort));
        return s;
    }
    attemptLog("%s: %s port %u: %s", who, deviceAddressText(address).c_str(), static_cast<unsigned>(bridgePort),
               connectOutcomeText(error, connectLimitMs).c_str());
    return s;
}

bool probeBridge(const DeviceAddress& address, std::uint32_t connectLimitMs) {
    LinkSocket s = openLoggedBridgeSocket(address, connectLimitMs, "probe");
    if (s == noSocket)
        return false;
    closeSocket(s);
    return true;
}

bool sendBridgeCommand(const DeviceAddress& address,
                       const std::string& channel,
                       const std::string& message,
                       std::string argument,
                       const std::string& password,
                       const BridgeLimits& limits) {
    EscapeArgument(argument);
    const std::string command = bridgeCommandLine(channel, message, argument);

    attemptLog("bridge: command %s %s", channel.c_str(), message.c_str());
    LinkSocket s = openLoggedBridgeSocket(address, limits.connectMs, "bridge");
    if (s == noSocket) {
        attemptLog("bridge: not sent");
        return false;
    }
    const bool okay = exchangeBridgeCommand(s, command, password, limits.lineMs, limits.exchangeMs);
    closeSocket(s);
    if (okay)
        attemptLog("bridge: carried out");
    else
        attemptLog("bridge: not carried out (the reply was not \"%s\")", bridgeCommandOkay);
    return okay;
}

bool installAndStart(const DeviceAddress& address, const std::string& password, const BridgeLimits& limits) {
    // The package lies where the transfer put it; each command has its own
    // connection. The start is asked for whatever the install's reply was: a
    // bridge may install and reply otherwise than byte for byte. The step
    // counts only when both were carried out.
    const bool installed = sendBridgeCommand(address, "QPE/Package", "installPackage(QString)",
                                             facts::remotePackagePath, password, limits);
    // Unless the owner has asked to stop: then nothing more is started.
    const bool started = !linkStopRequested() && sendBridgeCommand(address, "QPE/System", "execute(QString)",
                                                                   facts::programName, password, limits);
    attemptLog("install: package install %s, program start %s", installed ? "carried out" : "NOT carried out",
               started ? "carried out" : "NOT carried out");
    return installed && started;
}
