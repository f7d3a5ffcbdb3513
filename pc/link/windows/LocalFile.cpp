#include "pc/link/LocalFile.h"

#include <windows.h>

namespace {

HANDLE native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Wine's ReadFile reads and then writes one byte of every page of the buffer
// before its read(): on fresh memory the read maps the zero page and the write
// faults again to copy it. One store a page first leaves one fault a page.
void touchEachPage(unsigned char* buffer, std::size_t size) {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    for (std::size_t offset = 0; offset < size; offset += system.dwPageSize)
        buffer[offset] = 0;
}

} // namespace

CLocalFile::~CLocalFile() { Close(); }

bool CLocalFile::Open(const LocalPath& path, bool withReaders, int* error) {
    Close();
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, withReaders ? FILE_SHARE_READ : 0, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (error)
            *error = static_cast<int>(GetLastError());
        return false;
    }
    m_handle = reinterpret_cast<std::intptr_t>(file);
    return true;
}

bool CLocalFile::IsOpen() const { return m_handle != -1; }

bool CLocalFile::Size(unsigned long long* size) const {
    LARGE_INTEGER length;
    if (!GetFileSizeEx(native(m_handle), &length))
        return false;
    *size = static_cast<unsigned long long>(length.QuadPart);
    return true;
}

bool CLocalFile::Read(void* buffer, std::size_t size, std::size_t* got) {
    *got = 0;
    touchEachPage(static_cast<unsigned char*>(buffer), size);
    DWORD read = 0;
    const BOOL ok = ReadFile(native(m_handle), buffer, static_cast<DWORD>(size), &read, nullptr);
    *got = read;
    return ok != FALSE;
}

void CLocalFile::Close() {
    if (m_handle != -1)
        CloseHandle(native(m_handle));
    m_handle = -1;
}
