/*
 * Takes the file's size from its directory entry, without opening the file; size is left untouched
 * when the lookup fails.
 */
#include "pc/link/LocalFileSize.h"

#include <windows.h>

bool listedFileSize(const LocalPath& path, unsigned long long& size) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(path.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    size = static_cast<unsigned long long>(entry.nFileSizeHigh) << 32 | entry.nFileSizeLow;
    return true;
}
