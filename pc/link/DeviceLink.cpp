#include "pc/link/DeviceLink.h"

#include "pc/link/AttemptLog.h"
#include "pc/link/BridgeLines.h"
#include "pc/link/BridgeProtocol.h"
#include "pc/link/BridgeSettings.h"
#include "pc/link/BridgeSocket.h"
#include "pc/link/DeviceAddress.h"
#include "pc/link/FtpTransfer.h"
#include "pc/link/ImageVersionProbe.h"
#include "pc/link/LinkLogText.h"
#include "cmake/SystemFacts.h"
#include "image/VersionRecord.h"

CDeviceLink::CDeviceLink()
    : m_nAddr1(facts::defaultDeviceAddressNumbers[0]), m_nAddr2(facts::defaultDeviceAddressNumbers[1]),
      m_nAddr3(facts::defaultDeviceAddressNumbers[2]), m_nAddr4(facts::defaultDeviceAddressNumbers[3]),
      m_dwConnectLimitMs(bridgeConnectLimitMs), m_dwLineLimitMs(bridgeLineLimitMs),
      m_dwExchangeLimitMs(bridgeExchangeLimitMs) {}

CDeviceLink::~CDeviceLink() {}

std::string CDeviceLink::AddressText() const { return deviceAddressText(m_nAddr1, m_nAddr2, m_nAddr3, m_nAddr4); }

sockaddr_in CDeviceLink::BridgeAddress() const {
    unsigned char bytes[4];
    deviceAddressBytes(m_nAddr1, m_nAddr2, m_nAddr3, m_nAddr4, bytes);
    return bridgeSocketAddress(bytes);
}

// The connect's outcome goes to the attempt log under who is asking.
static SOCKET openLoggedBridgeSocket(const CDeviceLink& link, const char* who) {
    DWORD error = 0;
    SOCKET s = openBridgeSocket(link.BridgeAddress(), link.m_dwConnectLimitMs, &error);
    attemptLog("%s: %s port %u: %s", who, link.AddressText().c_str(), static_cast<unsigned>(bridgePort),
               connectOutcomeText(error, link.m_dwConnectLimitMs).c_str());
    return s;
}

SOCKET CDeviceLink::OpenBridgeSocket() { return openLoggedBridgeSocket(*this, "bridge"); }

BOOL CDeviceLink::CheckConnection() {
    SOCKET s = openLoggedBridgeSocket(*this, "probe");
    if (s == INVALID_SOCKET)
        return FALSE;
    closesocket(s);
    return TRUE;
}

BOOL CDeviceLink::TransferFiles(const ProgressTarget& progress) {
    return transferUpdateFiles(AddressText(), m_path.GetProgramDir(), progress);
}

BOOL CDeviceLink::SendBridgeCommand(std::string channel, std::string message, std::string argument) {
    EscapeArgument(argument);
    const std::string command = bridgeCommandLine(channel, message, argument);

    attemptLog("bridge: command %s %s", channel.c_str(), message.c_str());
    SOCKET s = OpenBridgeSocket();
    if (s == INVALID_SOCKET) {
        attemptLog("bridge: not sent");
        return FALSE;
    }
    bool okay = exchangeBridgeCommand(s, command, bridgePassword(), m_dwLineLimitMs, m_dwExchangeLimitMs);
    closesocket(s);
    if (okay)
        attemptLog("bridge: carried out");
    else
        attemptLog("bridge: not carried out (the answer was not \"%s\")", bridgeCommandOkay);
    return okay ? TRUE : FALSE;
}

BOOL CDeviceLink::InstallAndStart() {
    // The package lies where the transfer put it; each command has its own
    // connection. The start is asked for whatever the install answered: a
    // bridge may install and answer otherwise than byte for byte. The step
    // counts only when both were carried out.
    const BOOL installed = SendBridgeCommand("QPE/Package", "installPackage(QString)", facts::remotePackagePath);
    const BOOL started = SendBridgeCommand("QPE/System", "execute(QString)", facts::programName);
    attemptLog("install: package install %s, program start %s", installed ? "carried out" : "NOT carried out",
               started ? "carried out" : "NOT carried out");
    return installed && started ? TRUE : FALSE;
}

int CDeviceLink::ReadImageVersion(unsigned short* pVersion) {
    return readImageVersionFile(pathInFolder(m_path.GetProgramDir(), facts::imageFileName), pVersion);
}

BOOL CDeviceLink::FindVersionRecord(const unsigned char* pData, unsigned long nLength, unsigned char* pRecord) {
    return findVersionRecord(pData, nLength, pRecord) ? TRUE : FALSE;
}
