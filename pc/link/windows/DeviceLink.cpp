#include "pc/link/windows/DeviceLink.h"

#include "pc/link/BridgeClient.h"
#include "pc/link/BridgeSocket.h"
#include "pc/link/FtpTransfer.h"
#include "pc/link/ImageVersionProbe.h"
#include "pc/link/windows/BridgeSettings.h"
#include "pc/link/windows/WinsockAddress.h"
#include "cmake/SystemFacts.h"
#include "image/VersionRecord.h"

CDeviceLink::CDeviceLink()
    : m_nAddr1(facts::defaultDeviceAddressNumbers[0]), m_nAddr2(facts::defaultDeviceAddressNumbers[1]),
      m_nAddr3(facts::defaultDeviceAddressNumbers[2]), m_nAddr4(facts::defaultDeviceAddressNumbers[3]),
      m_dwConnectLimitMs(bridgeLimits.connectMs), m_dwLineLimitMs(bridgeLimits.lineMs),
      m_dwExchangeLimitMs(bridgeLimits.exchangeMs) {}

DeviceAddress CDeviceLink::Address() const { return DeviceAddress{m_nAddr1, m_nAddr2, m_nAddr3, m_nAddr4}; }

std::string CDeviceLink::AddressText() const { return deviceAddressText(Address()); }

sockaddr_in CDeviceLink::BridgeAddress() const {
    unsigned char bytes[4];
    deviceAddressBytes(m_nAddr1, m_nAddr2, m_nAddr3, m_nAddr4, bytes);
    return socketAddress(bridgeSocketAddress(bytes));
}

SOCKET CDeviceLink::OpenBridgeSocket() {
    return static_cast<SOCKET>(openLoggedBridgeSocket(Address(), m_dwConnectLimitMs, "bridge"));
}

BOOL CDeviceLink::CheckConnection() { return probeBridge(Address(), m_dwConnectLimitMs) ? TRUE : FALSE; }

namespace {

void postProgress(int percent, void* context) {
    const ProgressWindow& to = *static_cast<const ProgressWindow*>(context);
    PostMessageA(to.window, to.message, to.code, percent);
}

} // namespace

BOOL CDeviceLink::TransferFiles(const ProgressWindow& progress) {
    const LocalPath programDir = m_path.GetProgramDir();
    const ProgressTarget target = {progress.window ? postProgress : nullptr, const_cast<ProgressWindow*>(&progress)};
    return transferUpdateFiles(Address(), pathInFolder(programDir, facts::packageFileName),
                               pathInFolder(programDir, facts::imageFileName), target)
               ? TRUE
               : FALSE;
}

BOOL CDeviceLink::SendBridgeCommand(std::string channel, std::string message, std::string argument) {
    const BridgeLimits limits = {m_dwConnectLimitMs, m_dwLineLimitMs, m_dwExchangeLimitMs};
    return sendBridgeCommand(Address(), channel, message, argument, bridgePassword(), limits) ? TRUE : FALSE;
}

BOOL CDeviceLink::InstallAndStart() {
    const BridgeLimits limits = {m_dwConnectLimitMs, m_dwLineLimitMs, m_dwExchangeLimitMs};
    return installAndStart(Address(), bridgePassword(), limits) ? TRUE : FALSE;
}

int CDeviceLink::ReadImageVersion(unsigned short* pVersion) {
    return readImageVersionFile(pathInFolder(m_path.GetProgramDir(), facts::imageFileName), pVersion);
}

BOOL CDeviceLink::FindVersionRecord(const unsigned char* pData, unsigned long nLength, unsigned char* pRecord) {
    return findVersionRecord(pData, nLength, pRecord) ? TRUE : FALSE;
}
