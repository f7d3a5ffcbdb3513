#include "pc/link/ImageVersionProbe.h"

#include <windows.h>

#include <memory>
#include <new>

#include "pc/link/LocalFileSize.h"
#include "image/VersionRecord.h"

// Wine's ReadFile reads and then writes one byte of every page of the buffer
// before its read(): on fresh memory the read maps the zero page and the write
// faults again to copy it. One store a page first leaves one fault a page.
static void touchEachPage(unsigned char* buffer, DWORD size) {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    for (DWORD offset = 0; offset < size; offset += system.dwPageSize)
        buffer[offset] = 0;
}

int readImageVersionFile(const std::wstring& path, unsigned short* pVersion) {
    *pVersion = 0;

    // Others may read the image meanwhile; a writer keeps us out.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;

    // The size as the directory entry reports it, its low 32 bits; the open
    // handle is not asked.
    unsigned long long listed = 0;
    if (!listedFileSize(path, listed)) {
        CloseHandle(file);
        return 1;
    }
    const DWORD size = static_cast<DWORD>(listed);

    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[size]);
    if (!buffer) {
        CloseHandle(file);
        return 1;
    }

    touchEachPage(buffer.get(), size);
    DWORD got = 0;
    BOOL read = ReadFile(file, buffer.get(), size, &got, nullptr);
    CloseHandle(file);
    if (!read || got != size)
        return 1;

    unsigned char record[versionRecordSize];
    if (!findVersionRecord(buffer.get(), size, record))
        return 1;
    *pVersion = recordVersion(record);
    return 0;
}
