// The welcome text: the string table's format filled with the image version,
// as both PC updaters show it.
#pragma once

#include <string>

// The major number (high byte) and minor number (low byte) of version.
unsigned int versionMajor(unsigned short version);
unsigned int versionMinor(unsigned short version);

// format holds two unsigned conversions, major then minor ("%x.%0x": 0x0130
// reads 1.30, 0x0105 reads 1.5, 0x010A reads 1.a).
std::string formatWelcome(const std::string& format, unsigned short version);
