// Times the image version probe in-process for bench/image/run, which sets it
// beside a native read of the same file. One probe per line read from standard
// input; each prints its time in milliseconds on a line of its own.
//   romwright_probe_bench FILE
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "pc/link/ImageVersionProbe.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: romwright_probe_bench FILE\n");
        return 2;
    }
    // The bench names files whose paths are ASCII.
    const std::wstring path(argv[1], argv[1] + std::strlen(argv[1]));
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    char line[16];
    while (std::fgets(line, sizeof line, stdin)) {
        unsigned short version = 0;
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        int result = readImageVersionFile(path, &version);
        QueryPerformanceCounter(&end);
        if (result != 0) {
            std::fprintf(stderr, "romwright_probe_bench: no version read from %s\n", argv[1]);
            return 1;
        }
        std::printf("%.3f\n",
                    1e3 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart));
        std::fflush(stdout);
    }
    return 0;
}
