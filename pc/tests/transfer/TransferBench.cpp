// For bench/transfer/run: CDeviceLink::TransferFiles() timed in-process against
// the simulated handheld, with the two files beside this program.
//   romwright_transfer_bench RUNS
// Prints the median time of one whole transfer in milliseconds.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "DeviceLink.h"
#include "UpdateEvent.h"

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 7;
    const char* address = std::getenv("ROMWRIGHT_SIM_ADDR");
    if (runs < 1 || !address) {
        std::fprintf(stderr, "usage: with-sim -- romwright_transfer_bench RUNS\n");
        return 2;
    }

    CDeviceLink link;
    if (std::sscanf(address, "%d.%d.%d.%d", &link.m_nAddr1, &link.m_nAddr2, &link.m_nAddr3, &link.m_nAddr4) != 4)
        return 2;

    // Progress goes where the wizard would take it: a window's queue, drained after each run.
    HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);

    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        BOOL ok = link.TransferFiles(window);
        QueryPerformanceCounter(&end);
        if (!ok) {
            std::fprintf(stderr, "transfer failed (files beside %s?)\n", link.m_path.GetProgramDir().c_str());
            return 1;
        }
        MSG msg;
        while (PeekMessageA(&msg, window, WM_UPDATE_EVENT, WM_UPDATE_EVENT, PM_REMOVE)) {
        }
        times.push_back(1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart);
    }
    std::sort(times.begin(), times.end());
    std::printf("%.3f\n", times[times.size() / 2]);
    return 0;
}
