#include "pc/cli/PasswordFile.h"

#include <cstring>

#include "pc/link/BridgeProtocol.h"
#include "pc/link/LocalFile.h"

bool passwordFromText(const std::string& text, std::string& password) {
    std::string line = text.substr(0, text.find('\n'));
    if (!line.empty() && line[line.size() - 1] == '\r')
        line.erase(line.size() - 1);
    if (!isOneLinePassword(line))
        return false;
    password = line;
    return true;
}

std::string readPasswordFile(const std::string& path, std::string& password) {
    CLocalFile file;
    int error = 0;
    if (!file.Open(path, true, &error))
        return std::string("cannot open ") + path + ": " + std::strerror(error);
    char buffer[4096];
    std::size_t got = 0;
    if (!file.Read(buffer, sizeof buffer, &got))
        return "cannot read " + path;
    const std::string text(buffer, got);
    std::memset(buffer, 0, sizeof buffer);
    if (!passwordFromText(text, password))
        return path + ": the bridge password cannot hold tabs or other control characters";
    return std::string();
}
