#include "AppPath.h"

#include "ProgramFile.h"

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
