// Reading an update image file and judging it by the device's rules: one
// open, one read into the caller's buffer, then size, model and checksum. The
// one loading used by the device updater, the image tool and the fuzzers.
#pragma once

#include "image/ImageRules.h"

struct ImageLoadResult {
    ImageCheck check;
    int byteCount; // what the one read() returned; -1 on a read error, 0 when not opened
};

// The flags to open an image file with: read-only, and without blocking, so
// that a FIFO cannot hold the caller before keepImageFile() has judged it.
extern const int imageOpenFlags;

// Takes a descriptor opened with imageOpenFlags (or -1): keeps it, blocking
// again, when it is a regular file or a folder (whose read then fails);
// closes it, as a file that cannot be opened, when a read could block on it
// (a FIFO, a socket, a character or block device). Returns the descriptor, or
// -1.
int keepImageFile(int fd);

// One read() of fullImageSize bytes into buffer, whatever it delivers; the
// size rule judges the count. Returns what read() returned, -1 on an error.
int readImageOnce(int fd, unsigned char* buffer);

// The whole loading for a path of this machine: opens it, reads it once into
// buffer (fullImageSize bytes, zero wherever the read may not reach), closes it
// and applies the rules. NotFound when it cannot be opened; errno then, and
// after a failed read, says why.
ImageLoadResult loadImageFile(const char* path, unsigned char* buffer);
