// Where the transfer reports its progress: the caller names the window, the
// message and its code, so the transfer knows nothing of who listens.
#pragma once

#include <windows.h>

// Posted after each chunk as (message, code, percentage); no window, no posts.
struct ProgressTarget {
    HWND window;
    UINT message;
    WPARAM code;
};

const ProgressTarget noProgressTarget = {nullptr, 0, 0};
