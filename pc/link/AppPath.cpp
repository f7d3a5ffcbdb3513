#include "AppPath.h"

#include <windows.h>

CAppPath::~CAppPath() {}

std::string CAppPath::GetProgramDir() {
    // Asked anew each time; the command line never changes, so this is cheap and simple.
    return programDirOf(GetCommandLineA());
}

void GetParentPath(const std::string& path, std::string& parent) {
    std::string::size_type slash = path.rfind('\\');
    parent = slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string programFileOf(const std::string& commandLine) {
    if (!commandLine.empty() && commandLine[0] == '"') {
        std::string::size_type close = commandLine.find('"', 1);
        return commandLine.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    return commandLine.substr(0, commandLine.find_first_of(" \t"));
}

std::string programDirOf(const std::string& commandLine) {
    std::string dir;
    GetParentPath(programFileOf(commandLine), dir);
    return dir;
}
