#include <gtest/gtest.h>

#include "pc/link/TransferProgress.h"

namespace {

struct ProgressCase {
    long long sent;
    long long offset;
    long long total;
    int expected;
};

class TransferPercentage : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(TransferPercentage, IsTheTruncatedShareOfBothFiles) {
    const ProgressCase& c = GetParam();
    EXPECT_EQ(transferPercentage(c.sent, c.offset, c.total), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         TransferPercentage,
                         ::testing::Values(
                             // The shipped pair: package 300,000 bytes, image 16 MiB.
                             ProgressCase{300000, 0, 17077216, 1},
                             ProgressCase{524288, 300000, 17077216, 4},
                             ProgressCase{16252928, 300000, 17077216, 96},
                             ProgressCase{16777216, 300000, 17077216, 100},
                             // Two files of 1,000 and 3,000 bytes in one chunk each.
                             ProgressCase{1000, 0, 4000, 25},
                             ProgressCase{3000, 1000, 4000, 100},
                             ProgressCase{0, 0, 4000, 0},
                             // Past 21,474,836 bytes the product no longer fits in 32 bits.
                             ProgressCase{21474837, 0, 21474837, 100},
                             ProgressCase{10737418, 10737418, 21474837, 99},
                             ProgressCase{1073741823, 0, 2147483647, 49},
                             ProgressCase{2147483647, 0, 2147483647, 100},
                             ProgressCase{524288, 2000000000, 2100000000, 95},
                             // Nothing to divide by.
                             ProgressCase{0, 0, 0, 0},
                             // Counts beyond the total, or below nothing, stay within the bar.
                             ProgressCase{4001, 0, 4000, 100},
                             ProgressCase{3000, 3000, 4000, 100},
                             ProgressCase{-1000, 0, 4000, 0}));

} // namespace
