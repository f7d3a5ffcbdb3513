/*
 * Clamps the byte count to the total before taking the percentage.
 */
#include "pc/link/TransferProgress.h"

int transferPercentage(long long sentInFile, long long fileOffset, long long total) {
    if (total <= 0)
        return 0;
    long long done = sentInFile + fileOffset;
    if (done < 0)
        done = 0;
    if (done > total)
        done = total;
    // Truncation keeps 199 of 200 at 99.
    return static_cast<int>(done * 100 / total);
}
