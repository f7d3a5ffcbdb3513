// The transfer against the simulated handheld: what arrives, what the server
// is sent command by command, the progress reported, and the clean-up of each
// failing step. The same source for romwright.exe's build (under Wine) and
// romwright-pc's (natively).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pc/link/AttemptLog.h"
#include "pc/link/BridgeClient.h"
#include "pc/link/FtpTransfer.h"
#include "pc/link/LinkSockets.h"
#include "tests/support/pc/SimControl.h"
#include "cmake/SystemFacts.h"
#include "tests/support/pc/TestEnvironment.h"

namespace {

const char* const packageName = facts::packageFileName;
const char* const imageName = facts::imageFileName;
const int missing = -1;

// Bytes that differ from chunk to chunk, so a misplaced chunk shows.
std::string fixtureBytes(int size, unsigned seed) {
    std::string bytes(static_cast<size_t>(size), '\0');
    unsigned state = seed;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 16);
    }
    return bytes;
}

// The percentages the transfer reports, in their order.
class ProgressRecorder {
public:
    ProgressTarget Target() { return {record, this}; }
    std::vector<int> Take() {
        std::vector<int> values;
        values.swap(m_values);
        return values;
    }

private:
    static void record(int percent, void* context) {
        static_cast<ProgressRecorder*>(context)->m_values.push_back(percent);
    }
    std::vector<int> m_values;
};

class TransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_sim.Reset();
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        m_programDir = makeScratchFolder(name);
        removeFile(simRemotePath(packageName));
        removeFile(simRemotePath(imageName));
    }

    std::string Local(const char* name) const { return pathIn(m_programDir, name); }

    // Local files beside the "program"; a size of `missing` leaves one out.
    void PlaceLocal(int packageSize, int imageSize) {
        if (packageSize != missing)
            writeWholeFile(Local(packageName), fixtureBytes(packageSize, 1));
        if (imageSize != missing)
            writeWholeFile(Local(imageName), fixtureBytes(imageSize, 2));
    }
    // What an earlier run left on the handheld.
    static void PlaceRemoteLeftovers() {
        writeWholeFile(simRemotePath(packageName), "earlier package");
        writeWholeFile(simRemotePath(imageName), "earlier image");
    }

    bool Transfer(const ProgressTarget& progress, const FtpLimits& limits = ftpLimits) {
        return transferUpdateFiles(m_sim.Device(), localPath(Local(packageName)), localPath(Local(imageName)), progress,
                                   limits);
    }

    void ExpectArrivedWhole(const char* name) {
        std::string sent, arrived;
        ASSERT_TRUE(readWholeFile(Local(name), sent));
        ASSERT_TRUE(readWholeFile(simRemotePath(name), arrived)) << name << " is not on the handheld";
        EXPECT_EQ(arrived.size(), sent.size()) << name;
        EXPECT_TRUE(arrived == sent) << name << " differs from the local file";
    }

    std::string FtpCommands() { return m_sim.Get("ftp.commands"); }

    SimControl m_sim;
    ProgressRecorder m_progress;
    std::string m_programDir;
};

// The FTP commands the server received, one a line, with each PORT argument
// (this side's address and a port the system picks) written as "*"; a PORT
// whose argument is not six numbers stays as it came and fails the comparison.
std::string normalisedTranscript(const std::string& commands) {
    std::string out;
    size_t at = 0;
    while (at < commands.size()) {
        size_t end = commands.find('\n', at);
        std::string line = commands.substr(at, end == std::string::npos ? std::string::npos : end - at);
        int n[6];
        char rest;
        if (std::sscanf(line.c_str(), "PORT %d,%d,%d,%d,%d,%d%c", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &rest) == 6)
            line = "PORT *";
        out += line + "\n";
        at = end == std::string::npos ? commands.size() : end + 1;
    }
    return out;
}

// What the client must send, piece by piece: login and directory once, each
// upload in binary over an active data connection, each size check a fresh
// listing, and the clean-up deletions in their order.
const std::string kLogin = "USER root\nPASS ******\nCWD /home/root/Documents\n";
const std::string kStorePackage = std::string("TYPE I\nPORT *\nSTOR ") + packageName + "\n";
const std::string kStoreImage = std::string("TYPE I\nPORT *\nSTOR ") + imageName + "\n";
const std::string kListPackage = std::string("TYPE A\nPORT *\nLIST ") + packageName + "\n";
const std::string kListImage = std::string("TYPE A\nPORT *\nLIST ") + imageName + "\n";
const std::string kListFolder = "TYPE A\nPORT *\nLIST\n";
const std::string kDeletePackage = std::string("DELE ") + packageName + "\n";
const std::string kDeleteImage = std::string("DELE ") + imageName + "\n";
const std::string kQuit = "QUIT\n";
const std::string kWholeTransfer = kLogin + kStorePackage + kListPackage + kStoreImage + kListImage;

TEST_F(TransferTest, ShippedSizesArriveWholeWithThirtyThreeProgressValues) {
    PlaceLocal(300000, facts::fullImageSize);

    EXPECT_TRUE(Transfer(m_progress.Target()));

    const std::vector<int> expected = {1,  4,  7,  10, 14, 17, 20, 23, 26, 29, 32, 35, 38, 41, 44, 47, 50,
                                       53, 57, 60, 63, 66, 69, 72, 75, 78, 81, 84, 87, 90, 93, 96, 100};
    EXPECT_EQ(m_progress.Take(), expected);
    ExpectArrivedWhole(packageName);
    ExpectArrivedWhole(imageName);

    EXPECT_EQ(normalisedTranscript(FtpCommands()), kWholeTransfer + kQuit);
}

// Each size check lists the file's own name: one line however full Documents
// is. Only where the server's answer to that holds no entry of it is the
// folder listed.
TEST_F(TransferTest, EachSizeCheckListsTheNameAndTheFolderOnlyWhereThatHoldsNoEntry) {
    struct Case {
        const char* namedListing;
        std::string transcript;
    };
    const Case cases[] = {
        {"", kWholeTransfer + kQuit},
        {"folder", kWholeTransfer + kQuit},
        {"refused",
         kLogin + kStorePackage + kListPackage + kListFolder + kStoreImage + kListImage + kListFolder + kQuit},
        {"empty", kLogin + kStorePackage + kListPackage + kListFolder + kStoreImage + kListImage + kListFolder + kQuit},
    };
    PlaceLocal(300000, 1000);
    for (const Case& c : cases) {
        m_sim.Reset();
        m_sim.Set("ftp.named_listing", c.namedListing);

        EXPECT_TRUE(Transfer(noProgressTarget)) << c.namedListing;

        ExpectArrivedWhole(packageName);
        ExpectArrivedWhole(imageName);
        EXPECT_EQ(normalisedTranscript(FtpCommands()), c.transcript) << c.namedListing;
    }
}

TEST_F(TransferTest, EmptyPackageIsSentEmptyWithoutProgressAndTheImageFollows) {
    PlaceLocal(0, 1000);

    EXPECT_TRUE(Transfer(m_progress.Target()));

    EXPECT_EQ(m_progress.Take(), std::vector<int>{100});
    ExpectArrivedWhole(packageName);
    ExpectArrivedWhole(imageName);
    EXPECT_EQ(normalisedTranscript(FtpCommands()), kWholeTransfer + kQuit);
}

TEST_F(TransferTest, WithoutProgressTargetRunsTheSame) {
    PlaceLocal(300000, 1048576);

    EXPECT_TRUE(Transfer(noProgressTarget));

    ExpectArrivedWhole(packageName);
    ExpectArrivedWhole(imageName);
}

// More than 2 GiB - 1 is refused before anything is sent: neither sent for
// hours nor sized by its low 32 bits (4 GiB + 1,000 bytes once passed as 1,000).
TEST_F(TransferTest, ImageAboveTwoGibibytesIsRefusedBeforeAnythingIsSent) {
    const unsigned long long sizes[] = {0x80000000ull, 0x100000000ull + 1000};
    for (unsigned long long size : sizes) {
        m_sim.Reset();
        PlaceLocal(300000, missing);
        ASSERT_TRUE(makeEmptyFileOfSize(Local(imageName), size)) << size;
        PlaceRemoteLeftovers();

        EXPECT_FALSE(Transfer(m_progress.Target())) << size;

        EXPECT_EQ(normalisedTranscript(FtpCommands()), kLogin + kDeletePackage + kQuit) << size;
        EXPECT_TRUE(m_progress.Take().empty()) << size;
        EXPECT_FALSE(simRemoteExists(packageName)) << size;
        EXPECT_TRUE(simRemoteExists(imageName)) << size;
    }
}

struct FailureCase {
    const char* name;
    int packageSize;
    int imageSize;
    const char* switchKey; // nullptr: no fault switch
    const char* switchValue;
    std::string transcript; // what the server received, normalised
    bool packageRemains;
    bool imageRemains;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class TransferFailure : public TransferTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TransferFailure, FailsAndDeletesWhatItsStepSent) {
    const FailureCase& c = GetParam();
    PlaceLocal(c.packageSize, c.imageSize);
    PlaceRemoteLeftovers();
    if (c.switchKey)
        m_sim.Set(c.switchKey, c.switchValue);

    EXPECT_FALSE(Transfer(m_progress.Target()));

    EXPECT_EQ(simRemoteExists(packageName), c.packageRemains);
    EXPECT_EQ(simRemoteExists(imageName), c.imageRemains);
    EXPECT_EQ(normalisedTranscript(FtpCommands()), c.transcript);
    if (c.transcript.find("STOR ") == std::string::npos) {
        EXPECT_TRUE(m_progress.Take().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps,
    TransferFailure,
    ::testing::Values(
        FailureCase{"BothEmpty", 0, 0, nullptr, nullptr, kLogin + kDeletePackage + kQuit, false, true},
        FailureCase{"ImageMissing", 300000, missing, nullptr, nullptr, kLogin + kDeletePackage + kQuit, false, true},
        FailureCase{"PackageMissing", missing, 1000, nullptr, nullptr, kLogin + kDeletePackage + kQuit, false, true},
        FailureCase{"DirectoryRefused", 300000, 1000, "ftp.refuse_cwd", "1", kLogin + kQuit, true, true},
        FailureCase{"DiskFull", 300000, 1000, "ftp.disk_full", "1", kLogin + kStorePackage + kDeletePackage + kQuit,
                    false, true},
        FailureCase{"ImageListedOneByteShort", 300000, 2097152, "ftp.short_listing", imageName,
                    kWholeTransfer + kDeletePackage + kDeleteImage + kQuit, false, false},
        FailureCase{"PackageListedOneByteShort", 300000, 2097152, "ftp.short_listing", packageName,
                    kLogin + kStorePackage + kListPackage + kDeletePackage + kQuit, false, true},
        FailureCase{"ConnectionDroppedInImage", 300000, 4194304, "ftp.drop_in", imageName,
                    kLogin + kStorePackage + kListPackage + kStoreImage + kDeletePackage + kDeleteImage + kQuit, false,
                    false}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// The lines of the log at path that contain every one of the given texts.
std::vector<std::string> logLinesWith(const std::string& path, const std::vector<std::string>& texts) {
    std::string log;
    EXPECT_TRUE(readWholeFile(path, log)) << path;
    std::vector<std::string> found;
    for (size_t at = 0, end; at < log.size(); at = end + 1) {
        end = log.find('\n', at);
        if (end == std::string::npos)
            end = log.size();
        const std::string line = log.substr(at, end - at);
        bool all = true;
        for (const std::string& text : texts)
            all = all && line.find(text) != std::string::npos;
        if (all)
            found.push_back(line);
    }
    return found;
}

// What an owner's log shows of a failure: the server's refusal as it came,
// the two sizes that differ, what a clean-up could not delete and how much of
// it was sent, and "no progress" only where nothing came. Each line once.
TEST_F(TransferTest, TheLogShowsWhyACopyFailed) {
    const std::string logPath = pathIn(m_programDir, "attempt.log");
    const FtpLimits shortLimits = {1500, 1500, 3000};
    const std::string failedAtTheImage = "transfer: failed at the image ";
    const std::string imageSent = "; 2097152 of 2097152 bytes of it sent";
    const std::string packageSent = "; 300000 of 300000 bytes of it sent";
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> switches;
        std::vector<std::vector<std::string>> lines; // each line by the texts it holds
        const char* absent;                          // a text no line may hold
    };
    const Case cases[] = {
        {"disk full",
         {{"ftp.disk_full", imageName}},
         {{"ftp < 552 ", "no space left on device"}, {failedAtTheImage}},
         "no progress"},
        {"image short",
         {{"ftp.short_listing", imageName}},
         {{std::string("ftp: listed ") + imageName + ": 2097151 bytes on the handheld, 2097152 bytes here"},
          {failedAtTheImage}},
         "may remain"},
        {"deletions refused",
         {{"ftp.short_listing", imageName}, {"ftp.dele", "refused"}},
         {{std::string("transfer: ") + packageName + " may remain on the handheld: its deletion was refused (550)" +
           packageSent},
          {std::string("transfer: ") + imageName + " may remain on the handheld: its deletion was refused (550)" +
           imageSent}},
         "no progress"},
        {"clean-up unanswered",
         {{"ftp.short_listing", imageName}, {"ftp.dele", "silent"}},
         {{"ftp: clean-up on a new connection"},
          {std::string("transfer: ") + packageName + " may remain on the handheld: its deletion got no reply" +
           packageSent},
          {std::string("transfer: ") + imageName +
           " may remain on the handheld: its deletion could not be sent: the handheld could not be reached" +
           imageSent}},
         "may remain on the handheld: its deletion was refused"},
        {"a greeting that never ends its line",
         {{"ftp.greeting_unended", "1"}},
         {{"ftp: given up: not done within 1.5 s, though the handheld sent or took bytes until", "(while logging in)"}},
         "no progress"},
        {"a silent handheld",
         {{"ftp.silent_after", packageName}},
         {{std::string("ftp: given up: no progress from the handheld for 1.5 s (while waiting for the reply to STOR ") +
           packageName + ")"}},
         "though the handheld"},
    };
    PlaceLocal(300000, 2097152);
    for (const Case& c : cases) {
        m_sim.Reset();
        for (const auto& s : c.switches)
            m_sim.Set(s.first, s.second);
        ASSERT_TRUE(openAttemptLog(localPath(logPath)));
        EXPECT_FALSE(Transfer(noProgressTarget, shortLimits));
        closeAttemptLog();
        std::string log;
        readWholeFile(logPath, log);
        for (const std::vector<std::string>& line : c.lines)
            EXPECT_EQ(logLinesWith(logPath, line).size(), 1u) << c.name << ": " << line[0] << "\nthe log:\n" << log;
        EXPECT_EQ(logLinesWith(logPath, {c.absent}).size(), 0u) << c.name << ", the log:\n" << log;
        EXPECT_EQ(logLinesWith(logPath, {"ftp > PASS "}), logLinesWith(logPath, {"ftp > PASS ******"})) << c.name;
    }
}

// Runs beside a simulated handheld whose FTP server does not listen while its
// command bridge does (see CMakeLists.txt).
TEST(TransferWithoutFtp, FailsAndDeletesNothing) {
    SimControl sim;
    writeWholeFile(simRemotePath(packageName), "earlier package");
    writeWholeFile(simRemotePath(imageName), "earlier image");
    ASSERT_TRUE(probeBridge(sim.Device(), bridgeLimits.connectMs)) << "the command bridge should answer";

    const std::string programDir = makeScratchFolder("WithoutFtp");
    writeWholeFile(pathIn(programDir, packageName), "package");
    writeWholeFile(pathIn(programDir, imageName), "image");
    ProgressRecorder progress;
    const std::string logPath = pathIn(programDir, "attempt.log");
    ASSERT_TRUE(openAttemptLog(localPath(logPath)));
    EXPECT_FALSE(transferUpdateFiles(sim.Device(), localPath(pathIn(programDir, packageName)),
                                     localPath(pathIn(programDir, imageName)), progress.Target()));
    closeAttemptLog();

    EXPECT_TRUE(progress.Take().empty());
    EXPECT_TRUE(simRemoteExists(packageName));
    EXPECT_TRUE(simRemoteExists(imageName));
    // The owner's log says why, with the error by its name.
    const std::string refused = "ftp: connect to " + sim.AddressText() +
                                " port 4242 failed: " + systemErrorText(socketErrorRefused);
    EXPECT_EQ(logLinesWith(logPath, {refused}).size(), 1u);
}

} // namespace
