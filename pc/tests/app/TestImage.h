// An update image good enough for the wizard's greeting.
#pragma once

#include <string>

// Writes a 16 MiB "ospack.vrom" carrying version into folder (a Windows path).
void writeUpdateImage(const std::string& folder, unsigned short version = 0x0130);

// The folder of this test program, where the wizard looks for the image.
std::string ownProgramFolder();
