// The PC updater's one point of contact with the handheld: its address, the
// program directory, and every operation that reaches the handheld.
#pragma once

#include <windows.h>
#include <winsock.h>

#include <string>

#include "AppPath.h"

class CDeviceLink {
public:
    CDeviceLink();
    virtual ~CDeviceLink();

    CAppPath m_path;
    int m_nAddr1;
    int m_nAddr2;
    int m_nAddr3;
    int m_nAddr4;

    // The address as the FTP client takes it: "%d.%d.%d.%d".
    std::string AddressText() const;

    // Connection probe and the socket to the command bridge port (4243).
    SOCKET OpenBridgeSocket();
    BOOL CheckConnection();

    // Upload of the updater package and the update image; progress is posted
    // to hProgressWnd (none: nothing is posted).
    BOOL TransferFiles(HWND hProgressWnd);

    // Command bridge: one command, and the install-and-start request.
    BOOL SendBridgeCommand(std::string channel, std::string message, std::string argument);
    BOOL InstallAndStart();

    // Version of the update image beside the program: 0 on success, 1 on failure.
    int ReadImageVersion(unsigned short* pVersion);
    BOOL FindVersionRecord(const unsigned char* pData, unsigned long nLength, unsigned char* pRecord);
};
