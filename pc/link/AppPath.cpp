#include "pc/link/AppPath.h"

LocalPath CAppPath::GetProgramDir() {
    // The program file's own path: the command line may name it bare, unquoted
    // or not at all.
    LocalPath dir;
    GetParentPath(programFilePath(), dir);
    return dir;
}

void GetParentPath(const LocalPath& path, LocalPath& parent) {
    LocalPath::size_type separator = path.rfind(localPathSeparator);
    parent = separator == LocalPath::npos ? LocalPath() : path.substr(0, separator);
}

LocalPath pathInFolder(const LocalPath& folder, const char* name) {
    LocalPath path = folder + localPathSeparator;
    for (const char* c = name; *c; ++c)
        path += static_cast<LocalPath::value_type>(static_cast<unsigned char>(*c));
    return path;
}
