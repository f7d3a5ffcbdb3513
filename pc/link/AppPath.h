// The PC updater's program directory: the folder of its program file.
#pragma once

#include "pc/link/LocalPath.h"

class CAppPath {
public:
    // Never ends in a separator; callers append one and a name.
    LocalPath GetProgramDir();
};

// The part of path before its last separator (a backslash on Windows, a
// slash elsewhere); empty when it has none.
void GetParentPath(const LocalPath& path, LocalPath& parent);

// folder + separator + name, for the program's own files, whose names are ASCII.
LocalPath pathInFolder(const LocalPath& folder, const char* name);
