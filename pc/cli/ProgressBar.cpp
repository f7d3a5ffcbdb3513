#include "pc/cli/ProgressBar.h"

#include <cstdio>

static int bounded(int percent) { return percent < 0 ? 0 : percent > 100 ? 100 : percent; }

std::string progressBar(int percent, int width) {
    percent = bounded(percent);
    const int filled = width * percent / 100;
    char number[8];
    std::snprintf(number, sizeof number, "%3d%%", percent);
    return "[" + std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(width - filled), '.') +
           "] " + number;
}

std::string progressLine(int percent) { return "transferred " + std::to_string(bounded(percent)) + "%"; }
