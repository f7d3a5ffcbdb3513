// The two forms of the handheld's address, from its four numbers (most
// significant first). The numbers are not checked: the address dialog does that.
#pragma once

#include <string>

// For the FTP client: "%d.%d.%d.%d", each number in full.
std::string deviceAddressText(int n1, int n2, int n3, int n4);

// For a socket address: the low 8 bits of each number, in network byte order.
void deviceAddressBytes(int n1, int n2, int n3, int n4, unsigned char bytes[4]);
