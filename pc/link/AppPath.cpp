#include "pc/link/AppPath.h"

#include "pc/afx/ProgramFile.h"

CAppPath::~CAppPath() {}

std::wstring CAppPath::GetProgramDir() {
    // The program file's own path: the command line may name it bare, unquoted
    // or not at all.
    std::wstring dir;
    GetParentPath(programFilePath(), dir);
    return dir;
}

void GetParentPath(const std::wstring& path, std::wstring& parent) {
    std::wstring::size_type slash = path.rfind(L'\\');
    parent = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring pathInFolder(const std::wstring& folder, const char* name) {
    std::wstring path = folder + L"\\";
    for (const char* c = name; *c; ++c)
        path += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    return path;
}
