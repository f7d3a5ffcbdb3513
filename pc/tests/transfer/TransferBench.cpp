// For bench/transfer/run: CDeviceLink::TransferFiles() timed in-process against
// the simulated handheld named by ROMWRIGHT_SIM_ADDR, with the two files beside
// this program. One transfer per line read from standard input; each prints its
// time in milliseconds on a line of its own.
//   romwright_transfer_bench
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "pc/link/windows/DeviceLink.h"

int main() {
    const char* address = std::getenv("ROMWRIGHT_SIM_ADDR");
    CDeviceLink link;
    if (!address ||
        std::sscanf(address, "%d.%d.%d.%d", &link.m_nAddr1, &link.m_nAddr2, &link.m_nAddr3, &link.m_nAddr4) != 4) {
        std::fprintf(stderr, "usage: with-sim -- romwright_transfer_bench\n");
        return 2;
    }

    // The program's start-up does this for the transfer's sockets.
    WSADATA sockets;
    if (WSAStartup(MAKEWORD(1, 1), &sockets) != 0) {
        std::fprintf(stderr, "no Windows Sockets\n");
        return 1;
    }

    // Progress goes where the wizard would take it: a window's queue, drained after each run.
    HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    const ProgressWindow progress = {window, WM_APP + 4, 4};

    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    char line[16];
    while (std::fgets(line, sizeof line, stdin)) {
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        BOOL ok = link.TransferFiles(progress);
        QueryPerformanceCounter(&end);
        if (!ok) {
            std::fprintf(stderr, "transfer failed (files beside %ls?)\n", link.m_path.GetProgramDir().c_str());
            return 1;
        }
        MSG msg;
        while (PeekMessageA(&msg, window, progress.message, progress.message, PM_REMOVE)) {}
        std::printf("%.3f\n", 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart);
        std::fflush(stdout);
    }
    return 0;
}
