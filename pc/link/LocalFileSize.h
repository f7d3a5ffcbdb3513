// The size of a local file as its directory entry reports it, all 64 bits; the
// file need not be opened for it.
#pragma once

#include "pc/link/LocalPath.h"

// False when there is no entry at path.
bool listedFileSize(const LocalPath& path, unsigned long long& size);
