#include "pc/afx/ProgramFile.h"

#include <windows.h>

#include <vector>

std::wstring programFilePath() {
    // A deep folder may need more than MAX_PATH; a full buffer means cut short.
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return std::wstring();
        // A cut-short path returns the full buffer size, so a smaller count means it fitted. The
        // buffer doubles from 260 up to 33280 before giving up.
        if (n < path.size())
            return std::wstring(path.data(), n);
        if (path.size() >= 32768)
            return std::wstring();
        path.resize(path.size() * 2);
    }
}

std::string programFileTitle() {
    std::wstring name = programFilePath();
    std::wstring::size_type slash = name.find_last_of(L"\\/");
    if (slash != std::wstring::npos)
        name.erase(0, slash + 1);
    // The folder is gone by now, so its dots cannot match; "tool.v2.exe" becomes "tool.v2".
    std::wstring::size_type dot = name.rfind(L'.');
    if (dot != std::wstring::npos)
        name.erase(dot);
    if (name.empty())
        return std::string();
    int length = WideCharToMultiByte(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0, nullptr,
                                     nullptr);
    std::string title(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_ACP, 0, name.data(), static_cast<int>(name.size()), &title[0], length, nullptr, nullptr);
    return title;
}
