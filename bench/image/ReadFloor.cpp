// The probe's floor, native: the same file read into a fresh buffer of its size
// with one read(), timed in-process like the probe. One read per line read from
// standard input; each prints its time in milliseconds on a line of its own.
//   romwright_read_floor FILE
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace {

bool readWhole(const char* path) {
    struct stat entry;
    if (::stat(path, &entry) != 0)
        return false;
    int fd = ::open(path, O_RDONLY);
    if (fd < 0)
        return false;
    // Straight from the kernel: malloc would keep a freed 16 MiB block for the
    // next run, whose pages then no longer fault.
    const size_t size = static_cast<size_t>(entry.st_size);
    void* buffer = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ssize_t got = buffer != MAP_FAILED ? ::read(fd, buffer, size) : -1;
    ::close(fd);
    if (buffer != MAP_FAILED)
        ::munmap(buffer, size);
    return got == static_cast<ssize_t>(size);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: romwright_read_floor FILE\n");
        return 2;
    }
    char line[16];
    while (std::fgets(line, sizeof line, stdin)) {
        auto start = std::chrono::steady_clock::now();
        bool ok = readWhole(argv[1]);
        auto end = std::chrono::steady_clock::now();
        if (!ok) {
            std::fprintf(stderr, "romwright_read_floor: cannot read %s\n", argv[1]);
            return 1;
        }
        std::printf("%.3f\n", std::chrono::duration<double, std::milli>(end - start).count());
        std::fflush(stdout);
    }
    return 0;
}
