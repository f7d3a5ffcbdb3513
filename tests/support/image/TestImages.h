// Images for the device's tests, made by the image writer.
#pragma once

#include <vector>

// An image of varied content, size bytes long, with the given model code and a
// checksum field checksumError away from the true sum.
std::vector<unsigned char> makeTestImage(unsigned short model, int checksumError = 0, unsigned long size = 0x1000000);
