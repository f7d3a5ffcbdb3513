// The PC updater's one point of contact with the handheld: its address, the
// program directory, and every operation that reaches the handheld. Each
// member is defined in DeviceLink.cpp over the portable functions of the file
// that holds its protocol; this class is romwright.exe's face of them.
#pragma once

#include <windows.h>
#include <winsock.h>

#include <string>

#include "pc/link/AppPath.h"
#include "pc/link/DeviceAddress.h"
// Where the transfer's progress goes: posted to window as (message, code,
// percentage) after each chunk; no window, no posts.
struct ProgressWindow {
    HWND window;
    UINT message;
    WPARAM code;
};

const ProgressWindow noProgressWindow = {nullptr, 0, 0};

class CDeviceLink {
public:
    CDeviceLink();

    CAppPath m_path;
    int m_nAddr1;
    int m_nAddr2;
    int m_nAddr3;
    int m_nAddr4;

    // Time limits of the bridge port; the facts' bridge limits unless a test
    // shortens them.
    DWORD m_dwConnectLimitMs;
    DWORD m_dwLineLimitMs;
    DWORD m_dwExchangeLimitMs;

    // The address as the FTP client takes it: "%d.%d.%d.%d".
    std::string AddressText() const;

    // The command bridge port at the address, as connect takes it.
    sockaddr_in BridgeAddress() const;

    // Connection probe and the socket to the command bridge port: a connected,
    // blocking socket that the caller closes, or INVALID_SOCKET (-1).
    SOCKET OpenBridgeSocket();
    BOOL CheckConnection();

    // Upload of the updater package and the update image; progress is posted
    // as the caller's message to its window (none: nothing is posted).
    BOOL TransferFiles(const ProgressWindow& progress);

    // Command bridge: one command, and the install-and-start request: both
    // commands always sent, TRUE only when both were carried out.
    BOOL SendBridgeCommand(std::string channel, std::string message, std::string argument);
    BOOL InstallAndStart();

    // Version of the update image beside the program: 0 on success, 1 on failure.
    int ReadImageVersion(unsigned short* pVersion);
    BOOL FindVersionRecord(const unsigned char* pData, unsigned long nLength, unsigned char* pRecord);

private:
    DeviceAddress Address() const;
};
