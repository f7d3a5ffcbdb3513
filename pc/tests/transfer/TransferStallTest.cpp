// Peers that stop answering in the middle of a transfer, against the simulated
// handheld with the stall limit shortened: each ends as a failed copy, with
// what was sent deleted, instead of holding the update for ever.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "FtpTransfer.h"
#include "SimControl.h"
#include "SystemFacts.h"
#include "TestEnvironment.h"

namespace {

const char* const packageName = facts::packageFileName;
const char* const imageName = facts::imageFileName;
const DWORD shortLimitMs = 1500;

struct StallCase {
    const char* name;
    const char* switchKey;
    const char* switchValue;
    bool packageRemains; // what an earlier run left, or what this one sent
    bool imageRemains;
};

void PrintTo(const StallCase& c, std::ostream* os) { *os << c.name; }

class TransferStall : public ::testing::TestWithParam<StallCase> {};

TEST_P(TransferStall, FailsWithinTheLimitDeletesWhatItSentAndLeavesNothingInTheWay) {
    const StallCase& c = GetParam();
    SimControl sim;
    sim.Reset();
    const std::string programDir = makeScratchFolder(c.name);
    writeWholeFile(programDir + "\\" + packageName, std::string(300000, 'p'));
    writeWholeFile(programDir + "\\" + imageName, std::string(facts::fullImageSize, 'i'));
    writeWholeFile(simRemotePath(packageName), "earlier package");
    writeWholeFile(simRemotePath(imageName), "earlier image");
    sim.Set(c.switchKey, c.switchValue);

    EXPECT_FALSE(
        transferUpdateFiles(sim.AddressText(), wide(programDir), noProgressTarget, shortLimitMs, shortLimitMs));

    sim.Reset();
    EXPECT_EQ(simRemoteExists(packageName), c.packageRemains);
    EXPECT_EQ(simRemoteExists(imageName), c.imageRemains);

    // The transfer given up on may still be stuck; the next attempt must not
    // find the local files locked by it.
    EXPECT_TRUE(transferUpdateFiles(sim.AddressText(), wide(programDir), noProgressTarget, shortLimitMs, shortLimitMs));
}

INSTANTIATE_TEST_SUITE_P(Peers,
                         TransferStall,
                         ::testing::Values(
                             // The image's data connection stops being read after 1 MiB.
                             StallCase{"DataNoLongerRead", "ftp.stall_after", "1048576", false, false},
                             // The package's store: 150, and the server never connects back.
                             StallCase{"NoDataConnection", "ftp.no_data", "150", false, true},
                             // The same, then the 425 that a firewall gives, which a client waiting
                             // for the connection never reads.
                             StallCase{"DataConnectionRefused", "ftp.no_data", "425", false, true},
                             // Never logged in: nothing was sent, so nothing is deleted.
                             StallCase{"EndlessGreeting", "ftp.endless_greeting", "1", true, true}),
                         [](const ::testing::TestParamInfo<StallCase>& info) { return std::string(info.param.name); });

} // namespace
