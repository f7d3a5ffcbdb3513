// A local file read from start to end, on the platform's own file calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/link/LocalPath.h"

class CLocalFile {
public:
    CLocalFile() = default;
    ~CLocalFile();
    CLocalFile(const CLocalFile&) = delete;
    CLocalFile& operator=(const CLocalFile&) = delete;

    // Opens path for reading; withReaders lets other programs read it
    // meanwhile, and a writer always keeps us out on Windows. *error (when
    // given) is the system's reason on failure.
    bool Open(const LocalPath& path, bool withReaders, int* error = nullptr);
    bool IsOpen() const;
    // The open file's length now, all 64 bits.
    bool Size(unsigned long long* size) const;
    // Reads up to size bytes into buffer, *got the count (0 at the end).
    bool Read(void* buffer, std::size_t size, std::size_t* got);
    void Close();

private:
    std::intptr_t m_handle = -1;
};
