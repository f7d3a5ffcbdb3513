#include "TestImage.h"

#include <windows.h>

#include <cstring>

#include "ImageLayout.h"
#include "TestEnvironment.h"

void writeUpdateImage(const std::string& folder, unsigned short version)
{
    std::string image(fullImageSize, '\0');
    std::memcpy(&image[versionRecordOffset], versionRecordTag, versionRecordTagSize);
    storeLittleEndianWord(reinterpret_cast<unsigned char*>(&image[versionRecordOffset + recordVersionField]),
                          version);
    writeWholeFile(folder + "\\" + facts::imageFileName, image);
}

std::string ownProgramFolder()
{
    char path[MAX_PATH];
    DWORD length = ::GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of("\\/"));
}
