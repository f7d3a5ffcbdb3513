#include "ImageFiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool isRegularFile(const std::string& path, unsigned long long& size, std::string& error) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = path + ": not a regular file";
        return false;
    }
    size = static_cast<unsigned long long>(info.st_size);
    return true;
}

bool readFileAtMost(const std::string& path, std::size_t maxSize, std::vector<unsigned char>& bytes,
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

bool writeWholeFile(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    int writeErrno = errno;
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        writeErrno = errno;
    }
    if (!ok) {
        std::remove(path.c_str());
        error = path + ": " + std::strerror(writeErrno);
    }
    return ok;
}
