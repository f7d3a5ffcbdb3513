#include "AppPath.h"

#include <windows.h>

#include <vector>

CAppPath::~CAppPath() {}

std::string CAppPath::GetProgramDir() {
    // The program file's own path: the command line may name it bare, unquoted
    // or not at all.
    std::string dir;
    GetParentPath(programFilePath(), dir);
    return dir;
}

void GetParentPath(const std::string& path, std::string& parent) {
    std::string::size_type slash = path.rfind('\\');
    parent = slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string programFilePath() {
    // A deep folder may need more than MAX_PATH; a full buffer means cut short.
    std::vector<char> path(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return std::string();
        if (n < path.size())
            return std::string(path.data(), n);
        if (path.size() >= 32768)
            return std::string();
        path.resize(path.size() * 2);
    }
}
