// Update images for the PC tests, made by the one image writer.
#pragma once

#include <string>

#include "image/ImageLayout.h"

// A whole 16 MiB image for the QV-7300, its version record at recordOffset
// carrying version, as the bytes of a file.
std::string imageWithVersion(unsigned short version, unsigned long recordOffset = versionRecordOffset);
