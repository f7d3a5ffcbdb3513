/*
 * Writes update images to disk and derives the program's folder from its module path.
 */
#include "TestImage.h"

#include <windows.h>

#include "SystemFacts.h"
#include "TestEnvironment.h"
#include "UpdateImageBytes.h"

void writeUpdateImage(const std::string& folder, unsigned short version) {
    writeWholeFile(folder + "\\" + facts::imageFileName, imageWithVersion(version));
}

std::string ownProgramFolder() {
    char path[MAX_PATH];
    DWORD length = ::GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path, length);
    // Keeps what precedes the last separator, without a trailing backslash.
    return folder.substr(0, folder.find_last_of("\\/"));
}
