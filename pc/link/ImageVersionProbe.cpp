#include "pc/link/ImageVersionProbe.h"

#include <cstdint>
#include <memory>
#include <new>

#include "pc/link/LocalFile.h"
#include "pc/link/LocalFileSize.h"
#include "image/VersionRecord.h"

int readImageVersionFile(const LocalPath& path, unsigned short* pVersion) {
    *pVersion = 0;

    // Others may read the image meanwhile; a writer keeps us out.
    CLocalFile file;
    if (!file.Open(path, true))
        return 1;

    // The size as the directory entry reports it, its low 32 bits; the open
    // file is not asked.
    unsigned long long listed = 0;
    if (!listedFileSize(path, listed))
        return 1;
    const std::uint32_t size = static_cast<std::uint32_t>(listed);

    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[size]);
    if (!buffer)
        return 1;

    std::size_t got = 0;
    const bool read = file.Read(buffer.get(), size, &got);
    file.Close();
    if (!read || got != size)
        return 1;

    unsigned char record[versionRecordSize];
    if (!findVersionRecord(buffer.get(), size, record))
        return 1;
    *pVersion = recordVersion(record);
    return 0;
}
