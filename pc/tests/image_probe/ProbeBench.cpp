// Times the image version probe: ProbeBench FILE RUNS prints the median time
// of one probe in milliseconds (bench/image/run sets it beside cat).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ImageVersionProbe.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: romwright_probe_bench FILE RUNS\n");
        return 2;
    }
    int runs = std::max(1, std::atoi(argv[2]));
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        unsigned short version = 0;
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        int result = readImageVersionFile(argv[1], &version);
        QueryPerformanceCounter(&end);
        if (result != 0) {
            std::fprintf(stderr, "romwright_probe_bench: no version read from %s\n", argv[1]);
            return 1;
        }
        times.push_back(1e3 * static_cast<double>(end.QuadPart - start.QuadPart) /
                        static_cast<double>(frequency.QuadPart));
    }
    std::sort(times.begin(), times.end());
    std::printf("%.3f\n", times[times.size() / 2]);
    return 0;
}
