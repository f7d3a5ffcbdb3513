// The PC updater's program directory: the folder of its program file.
#pragma once

#include <string>

class CAppPath {
public:
    virtual ~CAppPath();

    // Never ends in a backslash; callers append "\name".
    std::string GetProgramDir();
};

// The part of path before its last backslash; empty when it has none.
void GetParentPath(const std::string& path, std::string& parent);
