/*
 * Reads and replaces whole files through POSIX and stdio calls, answering with a bool and, on
 * false, a message in error. Reading passes through isRegularFile before anything is opened, so a
 * directory, device or FIFO is refused by kind. Writing first has resolveTarget settle the final
 * path, mode and owner; replaceFile then fills a temporary file beside that path and renames it
 * into place. No state is kept between calls.
 */
#include "tools/romimage/ImageFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Null means no known kind, and notRegular then leaves the kind out of its message.
const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device node";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    return nullptr;
}

std::string notRegular(const std::string& path, mode_t mode) {
    const char* kind = kindOf(mode);
    return path + (kind ? std::string(": is ") + kind + ", not a regular file" : ": not a regular file");
}

// "out/rom.img" gives "out", "/rom.img" gives "/" and a bare "rom.img" gives ".", so the result
// can be opened as a folder in each case.
std::string folderOf(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool writeAll(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        // One write may take fewer bytes than asked: if 6 of 10 are taken, data moves on by 6 and
        // the loop goes round for the other 4.
        ssize_t done = ::write(fd, data, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            // A write of nothing sets no errno, so one is supplied for the caller's message.
            if (done == 0)
                errno = EIO;
            return false;
        }
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

// For a new file owner and group are 0, which as ids would mean root, so they count only when
// existed is true.
struct Target {
    std::string path;
    mode_t mode;
    bool existed;
    uid_t owner;
    gid_t group;
};

// Where the bytes finally go and with which permissions: an existing file
// keeps its own and, where we may, its owner (a symbolic link is followed, so
// its target is replaced); a new one gets what the umask leaves of 0666.
bool resolveTarget(const std::string& path, Target& target, std::string& error) {
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            error = notRegular(path, info.st_mode) + "; it is left alone";
            return false;
        }
        // The rename must land on the file a link points to, since renaming over the link would
        // replace the link itself. The resolved path also puts the temporary file in the target's
        // own folder.
        char resolved[PATH_MAX];
        if (!::realpath(path.c_str(), resolved)) {
            error = path + ": " + std::strerror(errno);
            return false;
        }
        // The mask drops the file type and keeps the permission and set-id bits: 0100644 becomes
        // 0644.
        target = {resolved, static_cast<mode_t>(info.st_mode & 07777), true, info.st_uid, info.st_gid};
        return true;
    }
    if (errno != ENOENT) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    // stat follows links, so its ENOENT also covers a link whose target is missing; lstat tells
    // that apart from a free name.
    if (::lstat(path.c_str(), &info) == 0) {
        error = path + ": is a symbolic link to a missing file; it is left alone";
        return false;
    }
    // The umask can be read only by setting it, so it is put back at once. A mask of 022 gives a
    // new file 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    target = {path, static_cast<mode_t>(0666 & ~mask), false, 0, 0};
    return true;
}

} // namespace

bool isRegularFile(const std::string& path, unsigned long long& size, std::string& error) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = notRegular(path, info.st_mode);
        return false;
    }
    size = static_cast<unsigned long long>(info.st_size);
    return true;
}

bool readFileAtMost(const std::string& path,
                    std::size_t maxSize,
                    std::vector<unsigned char>& bytes,
                    std::string& error) {
    unsigned long long size;
    if (!isRegularFile(path, size, error))
        return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    // One byte more than allowed tells a file that is too long.
    bytes.resize(maxSize + 1);
    std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    // The error flag has to be read before fclose, which ends the stream's life.
    bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError) {
        error = path + ": read error";
        return false;
    }
    if (got > maxSize) {
        error = path + ": longer than " + std::to_string(maxSize) + " bytes";
        return false;
    }
    bytes.resize(got);
    return true;
}

bool replaceFile(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error) {
    Target target;
    if (!resolveTarget(path, target, error))
        return false;

    std::string folder = folderOf(target.path);
    std::string temporary = folder + "/." + nameOf(target.path) + ".XXXXXX";
    // mkostemp writes the chosen name over the X's in the string, which later serves rename and
    // unlink. The file must share the target's folder because rename cannot cross file systems.
    int fd = ::mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0) {
        error = folder + ": cannot create a temporary file: " + std::strerror(errno);
        return false;
    }

    // Only root may give a file away; for anyone else the replacement is theirs.
    if (target.existed && ::fchown(fd, target.owner, target.group) != 0)
        errno = 0;
    // The mode is set after the owner, since a change of owner can clear the set-id bits. The
    // chain stops at its first failure, leaving that step's errno.
    bool written = ::fchmod(fd, target.mode) == 0 && writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    int writeErrno = errno;
    // A close error counts only if the earlier steps worked, so the message tells the first
    // failure.
    if (::close(fd) != 0 && written) {
        written = false;
        writeErrno = errno;
    }
    if (written && ::rename(temporary.c_str(), target.path.c_str()) != 0) {
        written = false;
        writeErrno = errno;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        error = path + ": cannot write: " + std::strerror(writeErrno) + "; " + path + " is left as it was";
        return false;
    }

    // The rename itself reaches the disk with the folder's entry.
    int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // By now the new file is in place, so a folder that cannot be opened does not turn the result
    // into a failure.
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}
