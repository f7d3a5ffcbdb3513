// The transfer against a real FTP server of another make (ProFTPD, started by
// tests/support/with-real-ftp) whose listings are "ls -R" output: the folder's
// entries, an empty line, then a section for each folder in it. Documents
// holds a folder with files of the two names, 9 bytes each: only the files in
// Documents itself are the ones checked.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pc/link/AttemptLog.h"
#include "pc/link/FtpTransfer.h"
#include "pc/link/LinkClock.h"
#include "cmake/SystemFacts.h"
#include "tests/support/pc/TestEnvironment.h"

namespace {

const char* const packageName = facts::packageFileName;
const char* const imageName = facts::imageFileName;

// A path in the server's Documents, as this process names it.
std::string serverPath(const std::string& below) {
    return hostPath(environmentValue("ROMWRIGHT_REAL_FTP_ROOT") + facts::remoteFolder + below);
}

TEST(TransferToARealServer, ListingInSectionsCompletesAndSoDoesTheNextAttempt) {
    const char* address = std::getenv("ROMWRIGHT_REAL_FTP_ADDR");
    ASSERT_NE(address, nullptr) << "run beside tests/support/with-real-ftp";
    DeviceAddress server = {0, 0, 0, 0};
    ASSERT_EQ(std::sscanf(address, "%d.%d.%d.%d", &server.n1, &server.n2, &server.n3, &server.n4), 4) << address;
    startSocketsForTests();
    ASSERT_TRUE(makeFolder(serverPath("/old")));
    for (const char* name : {packageName, imageName})
        writeWholeFile(serverPath(std::string("/old/") + name), "old copy.");

    const std::string programDir = makeScratchFolder("RealServer");
    writeWholeFile(pathIn(programDir, packageName), std::string(300000, 'p'));
    writeWholeFile(pathIn(programDir, imageName), std::string(facts::fullImageSize, 'i'));

    // What the session said, for a failure to show.
    const std::string logPath = pathIn(programDir, "attempt.log");
    for (int attempt = 0; attempt < 2; ++attempt) {
        ASSERT_TRUE(openAttemptLog(localPath(logPath)));
        const std::uint32_t start = linkClockMs();
        const bool ok = transferUpdateFiles(server, localPath(pathIn(programDir, packageName)),
                                            localPath(pathIn(programDir, imageName)), noProgressTarget);
        const std::uint32_t took = linkClockMs() - start;
        closeAttemptLog();
        std::string log;
        readWholeFile(logPath, log);
        EXPECT_TRUE(ok) << attempt << ", the log:\n" << log;
        EXPECT_LT(took, 10000u) << attempt;
        for (const char* name : {packageName, imageName}) {
            std::string sent, arrived, old;
            ASSERT_TRUE(readWholeFile(pathIn(programDir, name), sent));
            ASSERT_TRUE(readWholeFile(serverPath(std::string("/") + name), arrived)) << name;
            EXPECT_TRUE(sent == arrived) << name << " differs";
            ASSERT_TRUE(readWholeFile(serverPath(std::string("/old/") + name), old));
            EXPECT_EQ(old, "old copy.");
        }
    }
}

} // namespace
