#include "image/ImageLoading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const int imageOpenFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;

int keepImageFile(int fd) {
    if (fd < 0)
        return -1;
    // What a read could block on (a FIFO, a socket, a device) counts as a
    // file that cannot be opened. A folder is kept: its read fails, and the
    // size rule judges that.
    struct stat info;
    if (::fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int readImageOnce(int fd, unsigned char* buffer) { return static_cast<int>(::read(fd, buffer, fullImageSize)); }

ImageLoadResult loadImageFile(const char* path, unsigned char* buffer) {
    int fd = keepImageFile(::open(path, imageOpenFlags));
    if (fd < 0)
        return {ImageCheck::NotFound, 0};
    int byteCount = readImageOnce(fd, buffer);
    ::close(fd);
    return {checkLoadedImage(buffer, byteCount), byteCount};
}
