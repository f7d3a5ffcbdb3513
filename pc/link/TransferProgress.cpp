#include "TransferProgress.h"

int transferPercentage(long long sentInFile, long long fileOffset, long long total) {
    if (total <= 0)
        return 0;
    return static_cast<int>((sentInFile + fileOffset) * 100 / total);
}
