// The transfer's progress value: both files' bytes sent so far as a whole percentage.
#pragma once

// (sentInFile + fileOffset) * 100 / total, truncated, in 64-bit arithmetic so
// that any total is right; 0 when total is not positive, and never outside
// 0 to 100, whatever the counts say.
int transferPercentage(long long sentInFile, long long fileOffset, long long total);
