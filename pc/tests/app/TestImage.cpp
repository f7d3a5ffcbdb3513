#include "pc/tests/app/TestImage.h"

#include <windows.h>

#include "cmake/SystemFacts.h"
#include "tests/support/pc/TestEnvironment.h"
#include "tests/support/pc/UpdateImageBytes.h"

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
