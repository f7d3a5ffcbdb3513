// Reading the version that an update image file carries.
#pragma once

#include "pc/link/LocalPath.h"

// The version of the image at path: 0 with *pVersion set, or 1 with *pVersion 0
// when the file cannot be opened, sized or read whole, or holds no record.
int readImageVersionFile(const LocalPath& path, unsigned short* pVersion);
