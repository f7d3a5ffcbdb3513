// Where the transfer reports its progress: a function of the caller's, called
// after each chunk with the percentage of both files, so the transfer knows
// nothing of who listens (romwright.exe posts it to its dialog, romwright-pc
// draws a bar).
#pragma once

struct ProgressTarget {
    void (*report)(int percent, void* context); // none: nothing is reported
    void* context;
};

const ProgressTarget noProgressTarget = {nullptr, nullptr};
