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

// The program file as a command line names it: the text inside the opening
// quotes, or, unquoted, everything up to the first blank. What follows are
// arguments and never counts.
std::string programFileOf(const std::string& commandLine);

// The program directory that a command line gives.
std::string programDirOf(const std::string& commandLine);
