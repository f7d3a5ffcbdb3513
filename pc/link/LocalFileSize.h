// The size of a local file as its directory entry reports it, all 64 bits; the
// file need not be opened for it.
#pragma once

#include <string>

// False when there is no entry at path.
bool listedFileSize(const std::wstring& path, unsigned long long& size);
