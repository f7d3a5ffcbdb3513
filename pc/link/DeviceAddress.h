// The handheld's address as four numbers (most significant first) and its two
// forms. The numbers are not checked: the address dialog does that.
#pragma once

#include <string>

struct DeviceAddress {
    int n1;
    int n2;
    int n3;
    int n4;
};

// For the FTP client and the log: "%d.%d.%d.%d", each number in full.
std::string deviceAddressText(int n1, int n2, int n3, int n4);
std::string deviceAddressText(const DeviceAddress& address);

// For a socket address: the low 8 bits of each number, in network byte order.
void deviceAddressBytes(int n1, int n2, int n3, int n4, unsigned char bytes[4]);
