// For bench/transfer/run: the transfer romwright-pc runs (transferUpdateFiles),
// built natively, timed in-process against the simulated handheld named by
// ROMWRIGHT_SIM_ADDR, with the two files in FOLDER. One transfer per line read
// from standard input; each prints its time in milliseconds on a line of its
// own.
//   romwright_native_transfer_bench FOLDER
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "pc/link/FtpTransfer.h"
#include "cmake/SystemFacts.h"

namespace {

// Progress goes nowhere, as to a terminal that is not looking; the call is kept.
void countReport(int, void* context) { ++*static_cast<long*>(context); }

} // namespace

int main(int argc, char** argv) {
    const char* address = std::getenv("ROMWRIGHT_SIM_ADDR");
    DeviceAddress device;
    if (argc != 2 || !address ||
        std::sscanf(address, "%d.%d.%d.%d", &device.n1, &device.n2, &device.n3, &device.n4) != 4) {
        std::fprintf(stderr, "usage: with-sim -- romwright_native_transfer_bench FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const LocalPath package = folder + "/" + facts::packageFileName;
    const LocalPath image = folder + "/" + facts::imageFileName;
    long reports = 0;
    const ProgressTarget progress = {countReport, &reports};

    std::string line;
    while (std::getline(std::cin, line)) {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = transferUpdateFiles(device, package, image, progress);
        const auto end = std::chrono::steady_clock::now();
        if (!ok) {
            std::fprintf(stderr, "transfer failed (files in %s?)\n", folder.c_str());
            return 1;
        }
        std::printf("%.3f\n", std::chrono::duration<double, std::milli>(end - start).count());
        std::fflush(stdout);
    }
    return 0;
}
