#include "pc/link/LocalFileSize.h"

#include <sys/stat.h>

bool listedFileSize(const LocalPath& path, unsigned long long& size) {
    struct stat entry;
    if (stat(path.c_str(), &entry) != 0)
        return false;
    size = static_cast<unsigned long long>(entry.st_size);
    return true;
}
