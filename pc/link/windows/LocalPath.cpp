#include "pc/link/LocalPath.h"

#include <windows.h>

// programFilePath() is the class layer's (pc/afx/ProgramFile.cpp), declared
// there with the same form.

std::string localPathText(const LocalPath& path) {
    if (path.empty())
        return std::string();
    const int length = WideCharToMultiByte(CP_UTF8, 0, path.c_str(), static_cast<int>(path.size()), nullptr, 0, nullptr,
                                           nullptr);
    std::string text(length > 0 ? length : 0, '\0');
    if (length > 0)
        WideCharToMultiByte(CP_UTF8, 0, path.c_str(), static_cast<int>(path.size()), &text[0], length, nullptr,
                            nullptr);
    return text;
}
