#include "pc/link/DeviceAddress.h"

#include <cstdio>

std::string deviceAddressText(int n1, int n2, int n3, int n4) {
    char text[64];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", n1, n2, n3, n4);
    return text;
}

void deviceAddressBytes(int n1, int n2, int n3, int n4, unsigned char bytes[4]) {
    // The mask wraps numbers above 255: 300 becomes 44 here, while the text form still reads 300.
    bytes[0] = static_cast<unsigned char>(n1 & 0xFF);
    bytes[1] = static_cast<unsigned char>(n2 & 0xFF);
    bytes[2] = static_cast<unsigned char>(n3 & 0xFF);
    bytes[3] = static_cast<unsigned char>(n4 & 0xFF);
}

std::string deviceAddressText(const DeviceAddress& address) {
    return deviceAddressText(address.n1, address.n2, address.n3, address.n4);
}
