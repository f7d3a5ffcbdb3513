// The PC updater's program directory: the folder of its program file.
#pragma once

#include <string>

class CAppPath {
public:
    virtual ~CAppPath();

    // Never ends in a backslash; callers append "\name". Wide, as the folder
    // may have characters the ANSI code page cannot spell.
    std::wstring GetProgramDir();
};

// The part of path before its last backslash; empty when it has none.
void GetParentPath(const std::wstring& path, std::wstring& parent);

// folder + "\" + name, for the program's own files, whose names are ASCII.
std::wstring pathInFolder(const std::wstring& folder, const char* name);
