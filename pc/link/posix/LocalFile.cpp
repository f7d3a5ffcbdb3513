#include "pc/link/LocalFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CLocalFile::~CLocalFile() { Close(); }

bool CLocalFile::Open(const LocalPath& path, bool /*withReaders: no sharing modes here*/, int* error) {
    Close();
    // Opened without waiting, so a FIFO named in its place cannot hold the
    // program; only a plain file is read.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat entry;
    int reason = 0;
    if (fd < 0)
        reason = errno;
    else if (fstat(fd, &entry) != 0)
        reason = errno;
    else if (!S_ISREG(entry.st_mode))
        reason = S_ISDIR(entry.st_mode) ? EISDIR : EINVAL;
    else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        reason = errno;
    if (reason != 0) {
        if (fd >= 0)
            close(fd);
        if (error)
            *error = reason;
        return false;
    }
    m_handle = fd;
    return true;
}

bool CLocalFile::IsOpen() const { return m_handle != -1; }

bool CLocalFile::Size(unsigned long long* size) const {
    struct stat entry;
    if (fstat(static_cast<int>(m_handle), &entry) != 0)
        return false;
    *size = static_cast<unsigned long long>(entry.st_size);
    return true;
}

bool CLocalFile::Read(void* buffer, std::size_t size, std::size_t* got) {
    *got = 0;
    char* at = static_cast<char*>(buffer);
    while (*got < size) {
        const ssize_t n = read(static_cast<int>(m_handle), at + *got, size - *got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        *got += static_cast<std::size_t>(n);
    }
    return true;
}

void CLocalFile::Close() {
    if (m_handle != -1)
        close(static_cast<int>(m_handle));
    m_handle = -1;
}
