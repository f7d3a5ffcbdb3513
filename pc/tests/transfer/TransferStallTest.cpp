// Peers that stop answering in the middle of a transfer, against the simulated
// handheld with the stall limit shortened: each ends as a failed copy, with
// what was sent deleted, instead of holding the update for ever; the attempt
// given up on lets go of the handheld, which takes one session per client
// address. A slow peer that keeps moving is no stall.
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
// Once given up, the attempt's thread is waited for at most jobEndLimitMs,
// then the clean-up logs in and deletes.
const DWORD cleanupAllowanceMs = jobEndLimitMs + 3000;

void placeLocalFiles(const std::string& programDir, int packageSize, int imageSize) {
    writeWholeFile(programDir + "\\" + packageName, std::string(static_cast<size_t>(packageSize), 'p'));
    writeWholeFile(programDir + "\\" + imageName, std::string(static_cast<size_t>(imageSize), 'i'));
}

// A small server's rule: a second session from the same address is refused.
void resetToOneSessionPerAddress(SimControl& sim) {
    sim.Reset();
    sim.Set("ftp.sessions_per_address", "1");
}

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
    resetToOneSessionPerAddress(sim);
    const std::string programDir = makeScratchFolder(c.name);
    placeLocalFiles(programDir, 300000, facts::fullImageSize);
    writeWholeFile(simRemotePath(packageName), "earlier package");
    writeWholeFile(simRemotePath(imageName), "earlier image");
    sim.Set(c.switchKey, c.switchValue);

    const DWORD start = GetTickCount();
    EXPECT_FALSE(
        transferUpdateFiles(sim.AddressText(), wide(programDir), noProgressTarget, shortLimitMs, shortLimitMs));
    const DWORD took = GetTickCount() - start;
    EXPECT_GE(took, shortLimitMs);
    EXPECT_LT(took, shortLimitMs + cleanupAllowanceMs);

    // The clean-up could log in beside nothing left of the attempt, or it
    // would not have deleted.
    resetToOneSessionPerAddress(sim);
    EXPECT_EQ(simRemoteExists(packageName), c.packageRemains);
    EXPECT_EQ(simRemoteExists(imageName), c.imageRemains);

    // At once: the next attempt finds neither a session of the old one on the
    // handheld nor the local files locked by it.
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

// The stores of name that the handheld's server saw through to their end.
int completedStores(SimControl& sim, const std::string& name) {
    const std::string transfers = sim.Get("ftp.transfers");
    const std::string ending = "/" + name + " ";
    int completed = 0;
    for (size_t at = 0, end; at < transfers.size(); at = end + 1) {
        end = transfers.find('\n', at);
        if (end == std::string::npos)
            end = transfers.size();
        const std::string line = transfers.substr(at, end - at);
        if (line.compare(0, 5, "STOR ") == 0 && line.find(ending) != std::string::npos && line.size() >= 10 &&
            line.compare(line.size() - 9, 9, "completed") == 0)
            ++completed;
    }
    return completed;
}

TEST(TransferGivenUp, APeerThatComesBackAfterTheCleanupCompletesNothing) {
    SimControl sim;
    resetToOneSessionPerAddress(sim);
    const std::string programDir = makeScratchFolder("ComesBack");
    placeLocalFiles(programDir, 300000, facts::fullImageSize);
    // The image's data connection goes unread after 1 MiB and is read again
    // once the attempt has been given up and cleaned up after.
    const DWORD comesBackMs = shortLimitMs + cleanupAllowanceMs;
    sim.Set("ftp.stall_after", "1048576");
    sim.Set("ftp.stall_for", std::to_string(comesBackMs / 1000.0));

    EXPECT_FALSE(
        transferUpdateFiles(sim.AddressText(), wide(programDir), noProgressTarget, shortLimitMs, shortLimitMs));
    Sleep(comesBackMs + 2000);

    EXPECT_EQ(completedStores(sim, imageName), 0);
    EXPECT_FALSE(simRemoteExists(imageName));
    EXPECT_FALSE(simRemoteExists(packageName));
}

TEST(TransferSlowLink, AnUploadThatKeepsMovingIsNoStall) {
    SimControl sim;
    sim.Reset();
    const std::string programDir = makeScratchFolder("SlowLink");
    // A few KB/s: the image alone takes twice the limit, each piece of it and
    // what the link still holds at its end far less.
    const int rate = 20000;
    const DWORD slowLinkLimitMs = 8000;
    placeLocalFiles(programDir, 20000, 2 * rate * static_cast<int>(slowLinkLimitMs / 1000));
    sim.Set("ftp.rate", std::to_string(rate));

    EXPECT_TRUE(
        transferUpdateFiles(sim.AddressText(), wide(programDir), noProgressTarget, slowLinkLimitMs, slowLinkLimitMs));

    for (const char* name : {packageName, imageName}) {
        std::string sent, arrived;
        ASSERT_TRUE(readWholeFile(programDir + "\\" + name, sent));
        ASSERT_TRUE(readWholeFile(simRemotePath(name), arrived)) << name << " is not on the handheld";
        EXPECT_TRUE(sent == arrived) << name << " differs";
    }
}

} // namespace
