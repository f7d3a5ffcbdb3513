/*
 * A directory search whose first match supplies the size.
 */
#include "LocalFileSize.h"

#include <windows.h>

bool listedFileSize(const std::string& path, unsigned long long& size) {
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(path.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    // The cast widens before the shift: high 1, low 0 gives 4294967296.
    size = static_cast<unsigned long long>(entry.nFileSizeHigh) << 32 | entry.nFileSizeLow;
    return true;
}
