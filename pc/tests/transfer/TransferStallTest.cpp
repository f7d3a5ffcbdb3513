// FTP servers that do what real and hostile ones do, against the simulated
// handheld with the transfer's limits shortened: each attempt ends within its
// bound, leaves on the handheld only what a complete transfer leaves, and
// leaves nothing in the way of the next attempt in the same process (the
// handheld takes one session per client address here).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pc/link/FtpTransfer.h"
#include "pc/link/LinkClock.h"
#include "pc/link/LinkSockets.h"
#include "tests/support/pc/SimControl.h"
#include "cmake/SystemFacts.h"
#include "tests/support/pc/TestEnvironment.h"

namespace {

const char* const packageName = facts::packageFileName;
const char* const imageName = facts::imageFileName;
// An upload slower than 4 MB/s on average is given up: far slower than
// loopback, far faster than the trickle of the row that tests it.
const FtpLimits shortLimits = {1500, 1500, 3000, 4000000};
// What an attempt may take beyond the waits it is allowed: the uploads and a
// clean-up on loopback, under Wine or a sanitizer.
const std::uint32_t workAllowanceMs = 4000;

void placeLocalFiles(const std::string& programDir, int packageSize, int imageSize) {
    writeWholeFile(pathIn(programDir, packageName), std::string(static_cast<size_t>(packageSize), 'p'));
    writeWholeFile(pathIn(programDir, imageName), std::string(static_cast<size_t>(imageSize), 'i'));
}

// Both files of programDir to the simulated handheld.
bool transferFrom(const SimControl& sim, const std::string& programDir, const FtpLimits& limits) {
    return transferUpdateFiles(sim.Device(), localPath(pathIn(programDir, packageName)),
                               localPath(pathIn(programDir, imageName)), noProgressTarget, limits);
}

// A small server's rule: a second session from the same address is refused.
void resetToOneSessionPerAddress(SimControl& sim) {
    sim.Reset();
    sim.Set("ftp.sessions_per_address", "1");
}

enum Outcome { copied, failedAtOnce, failedAfterStall, failedAtListingLimit, failedAtImageCeiling };

struct ServerCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> switches;
    Outcome outcome;
    bool packageRemains; // what an earlier run left, or what this one sent
    bool imageRemains;
    int ownerFiles = 0; // small files of the owner's in Documents
};

void PrintTo(const ServerCase& c, std::ostream* os) { *os << c.name; }

class Server : public ::testing::TestWithParam<ServerCase> {};

TEST_P(Server, EndsWithinItsBoundLeavesWhatItShouldAndTheNextAttemptSucceeds) {
    const ServerCase& c = GetParam();
    SimControl sim;
    resetToOneSessionPerAddress(sim);
    const std::string programDir = makeScratchFolder(c.name);
    placeLocalFiles(programDir, 300000, facts::fullImageSize);
    writeWholeFile(simRemotePath(packageName), "earlier package");
    writeWholeFile(simRemotePath(imageName), "earlier image");
    for (int i = 0; i < c.ownerFiles; ++i)
        writeWholeFile(simRemotePath("note-" + std::to_string(i) + ".txt"), "a note of the owner's");
    for (const auto& s : c.switches)
        sim.Set(s.first, s.second);

    const std::uint32_t start = linkClockMs();
    const bool ok = transferFrom(sim, programDir, shortLimits);
    const std::uint32_t took = linkClockMs() - start;

    EXPECT_EQ(ok, c.outcome == copied);
    std::uint32_t waited = 0;
    if (c.outcome == failedAfterStall)
        waited = shortLimits.stallMs;
    if (c.outcome == failedAtListingLimit)
        waited = shortLimits.listingMs;
    if (c.outcome == failedAtImageCeiling)
        waited = shortLimits.stallMs +
                 static_cast<std::uint32_t>(1000ull * facts::fullImageSize / shortLimits.slowestUploadRate);
    EXPECT_GE(took, waited);
    EXPECT_LT(took, waited + workAllowanceMs);
    EXPECT_EQ(simRemoteExists(packageName), c.packageRemains);
    EXPECT_EQ(simRemoteExists(imageName), c.imageRemains);

    // At once: the next attempt finds neither a session of the old one on the
    // handheld nor the local files locked by it.
    resetToOneSessionPerAddress(sim);
    EXPECT_TRUE(transferFrom(sim, programDir, shortLimits));
    for (int i = 0; i < c.ownerFiles; ++i)
        removeFile(simRemotePath("note-" + std::to_string(i) + ".txt"));
}

const std::vector<std::pair<const char*, const char*>> none;

INSTANTIATE_TEST_SUITE_P(
    Hostile,
    Server,
    ::testing::Values(
        // The image's data connection stops being read after 1 MiB.
        ServerCase{"DataNoLongerRead", {{"ftp.stall_after", "1048576"}}, failedAfterStall, false, false},
        // The package's store: 150, and the server never connects back.
        ServerCase{"NoDataConnection", {{"ftp.no_data", "150"}}, failedAfterStall, false, true},
        // The same, then the 425 that a firewall gives.
        ServerCase{"DataConnectionRefused", {{"ftp.no_data", "425"}}, failedAtOnce, false, true},
        // Never logged in: nothing was sent, so nothing is deleted.
        ServerCase{"EndlessGreeting", {{"ftp.endless_greeting", "1"}}, failedAfterStall, true, true},
        // All of the image arrives and the session falls silent: it is
        // cleaned up after on a connection of its own.
        ServerCase{"SilentAfterTheImage", {{"ftp.silent_after", imageName}}, failedAfterStall, false, false},
        // A byte a while: each in time, the whole listing not.
        ServerCase{"TricklingListing", {{"ftp.listing_rate", "20"}}, failedAtListingLimit, false, true},
        // The session is closed while the client waits for its data connection.
        ServerCase{"IdleTimeoutClosesTheSession",
                   {{"ftp.no_data", "150"}, {"ftp.idle_timeout", "0.5"}},
                   failedAtOnce,
                   false,
                   true},
        // A short idle time-out is never reached between a transfer's commands.
        ServerCase{"ShortIdleTimeout", {{"ftp.idle_timeout", "1"}}, copied, true, true},
        // Listings as other servers send them.
        ServerCase{"ListingWithAnEmptyLine",
                   {{"ftp.listing_form", "blank_line"}, {"ftp.named_listing", "folder"}},
                   copied,
                   true,
                   true},
        ServerCase{"ListingWithAnEmptyLineAndTheImageShort",
                   {{"ftp.listing_form", "blank_line"}, {"ftp.short_listing", imageName}},
                   failedAtOnce,
                   false,
                   false},
        ServerCase{"RecursiveListing",
                   {{"ftp.listing_form", "recursive"}, {"ftp.named_listing", "folder"}},
                   copied,
                   true,
                   true},
        ServerCase{"DosListing", {{"ftp.listing_form", "dos"}}, copied, true, true},
        ServerCase{"DosListingWithTheImageShort",
                   {{"ftp.listing_form", "dos"}, {"ftp.short_listing", imageName}},
                   failedAtOnce,
                   false,
                   false},
        ServerCase{"NameWithASpaceListedFirst",
                   {{"ftp.listing_form", "spaced_decoy"}, {"ftp.named_listing", "folder"}},
                   copied,
                   true,
                   true},
        // A named listing refused: the folder is listed, in sections.
        ServerCase{"NamedListingRefusedAndTheFolderInSections",
                   {{"ftp.named_listing", "refused"}, {"ftp.listing_form", "recursive"}},
                   copied,
                   true,
                   true},
        // A server that opens its data connections unbound: on loopback they
        // come from 127.0.0.1, whatever address it listens on.
        ServerCase{"DataConnectionFromAnotherLoopbackAddress", {{"ftp.data_from", "127.0.0.1"}}, copied, true, true},
        ServerCase{"GreetingOfAnother2xx", {{"ftp.greeting_code", "200"}}, copied, true, true},
        // A 150 line now and then, for ever: none restarts the wait.
        ServerCase{"PreliminaryRepliesToCwd", {{"ftp.preliminary_to", "CWD"}}, failedAfterStall, true, true},
        ServerCase{"PreliminaryRepliesToStor", {{"ftp.preliminary_to", "STOR"}}, failedAfterStall, false, true},
        // One more 150 while the image's data flows, as some servers send:
        // the upload goes on.
        ServerCase{"PreliminaryReplyDuringTheUpload",
                   {{"ftp.preliminary_to", "STOR_DATA"}, {"ftp.preliminary_every", "0.05"}, {"ftp.rate", "20000000"}},
                   copied,
                   true,
                   true},
        // As fast as they go: out of step once more come than any command has.
        ServerCase{"PreliminaryFloodToCwd",
                   {{"ftp.preliminary_to", "CWD"}, {"ftp.preliminary_every", "0"}},
                   failedAtOnce,
                   true,
                   true},
        // Bytes at loopback speed that never end a reply.
        ServerCase{"GreetingWithoutLineEnd", {{"ftp.greeting_unended", "1"}}, failedAfterStall, true, true},
        // The image accepted at 1 MB/s: each piece in time, the whole not.
        ServerCase{"TricklingUpload", {{"ftp.rate", "1000000"}}, failedAtImageCeiling, false, false},
        // A full folder whose listing trickles, and an idle time-out shorter
        // than that listing: each size check lists only its own name.
        ServerCase{"FullFolderSlowListingShortIdleTimeout",
                   {{"ftp.listing_rate", "5000"}, {"ftp.idle_timeout", "1"}},
                   copied,
                   true,
                   true,
                   1000}),
    [](const ::testing::TestParamInfo<ServerCase>& info) { return std::string(info.param.name); });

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
    const std::uint32_t comesBackMs = shortLimits.stallMs + workAllowanceMs;
    sim.Set("ftp.stall_after", "1048576");
    sim.Set("ftp.stall_for", std::to_string(comesBackMs / 1000.0));

    EXPECT_FALSE(transferFrom(sim, programDir, shortLimits));
    std::this_thread::sleep_for(std::chrono::milliseconds(comesBackMs + 2000));

    EXPECT_EQ(completedStores(sim, imageName), 0);
    EXPECT_FALSE(simRemoteExists(imageName));
    EXPECT_FALSE(simRemoteExists(packageName));
}

// The data port of the last PORT command the handheld received, or a port of 0.
LinkAddress lastDataPort(SimControl& sim) {
    const std::string commands = sim.Get("ftp.commands");
    LinkAddress port = {{0, 0, 0, 0}, 0};
    for (size_t at = commands.find("PORT "); at != std::string::npos; at = commands.find("PORT ", at + 1)) {
        unsigned n[6];
        if (std::sscanf(commands.c_str() + at, "PORT %u,%u,%u,%u,%u,%u", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5]) ==
            6) {
            for (int b = 0; b < 4; ++b)
                port.bytes[b] = static_cast<unsigned char>(n[b]);
            port.port = static_cast<unsigned short>(n[4] << 8 | n[5]);
        }
    }
    return port;
}

// Given up while it waits for the handheld to open the data connection: once
// the call has returned, no thread of it runs on, its data port takes no
// connection, and its session is gone from the handheld.
TEST(TransferGivenUp, LeavesNoSocketAndNoThread) {
    SimControl sim;
    resetToOneSessionPerAddress(sim);
    const std::string programDir = makeScratchFolder("LeavesNothing");
    placeLocalFiles(programDir, 300000, 1000);
    sim.Set("ftp.no_data", "150");
    const int threadsBefore = threadsOfThisProcess();

    EXPECT_FALSE(transferFrom(sim, programDir, shortLimits));

    EXPECT_EQ(threadsOfThisProcess(), threadsBefore);
    const LinkAddress to = lastDataPort(sim);
    ASSERT_NE(to.port, 0);
    int error = 0;
    const LinkSocket s = connectWithin(to, 2000, &error);
    EXPECT_EQ(s, noSocket) << "the data port still listens";
    closeSocket(s);
    // The clean-up's login was the one session the handheld allows.
    EXPECT_FALSE(simRemoteExists(packageName));
}

TEST(TransferSlowLink, AnUploadThatKeepsMovingIsNoStall) {
    SimControl sim;
    sim.Reset();
    const std::string programDir = makeScratchFolder("SlowLink");
    // A few KB/s: the image alone takes twice the limit, each piece of it and
    // what the link still holds at its end far less.
    const int rate = 20000;
    const FtpLimits slowLinkLimits = {8000, 8000, 8000};
    placeLocalFiles(programDir, 20000, 2 * rate * static_cast<int>(slowLinkLimits.stallMs / 1000));
    sim.Set("ftp.rate", std::to_string(rate));

    EXPECT_TRUE(transferFrom(sim, programDir, slowLinkLimits));

    for (const char* name : {packageName, imageName}) {
        std::string sent, arrived;
        ASSERT_TRUE(readWholeFile(pathIn(programDir, name), sent));
        ASSERT_TRUE(readWholeFile(simRemotePath(name), arrived)) << name << " is not on the handheld";
        EXPECT_TRUE(sent == arrived) << name << " differs";
    }
}

} // namespace
