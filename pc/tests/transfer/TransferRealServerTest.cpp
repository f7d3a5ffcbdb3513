// The transfer against a real FTP server of another make (ProFTPD, started by
// tests/support/with-real-ftp) whose listings are "ls -R" output: the folder's
// entries, an empty line, then a section for each folder in it. Documents
// holds a folder with files of the two names, 9 bytes each: only the files in
// Documents itself are the ones checked.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "pc/link/AttemptLog.h"
#include "pc/link/FtpTransfer.h"
#include "cmake/SystemFacts.h"
#include "tests/support/pc/TestEnvironment.h"

namespace {

const char* const packageName = facts::packageFileName;
const char* const imageName = facts::imageFileName;

// The server's home as a Windows path, under Wine's drive of the Unix root.
std::string serverPath(const std::string& below) {
    const char* home = std::getenv("ROMWRIGHT_REAL_FTP_ROOT");
    std::string path = std::string("Z:") + (home ? home : "") + facts::remoteFolder + below;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

TEST(TransferToARealServer, ListingInSectionsCompletesAndSoDoesTheNextAttempt) {
    const char* address = std::getenv("ROMWRIGHT_REAL_FTP_ADDR");
    ASSERT_NE(address, nullptr) << "run beside tests/support/with-real-ftp";
    WSADATA sockets;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &sockets), 0);
    ASSERT_TRUE(CreateDirectoryW(wide(serverPath("/old")).c_str(), nullptr));
    for (const char* name : {packageName, imageName})
        writeWholeFile(serverPath(std::string("/old/") + name), "old copy.");

    const std::string programDir = makeScratchFolder("RealServer");
    writeWholeFile(programDir + "\\" + packageName, std::string(300000, 'p'));
    writeWholeFile(programDir + "\\" + imageName, std::string(facts::fullImageSize, 'i'));

    // What the session said, for a failure to show.
    const std::string logPath = programDir + "\\attempt.log";
    for (int attempt = 0; attempt < 2; ++attempt) {
        ASSERT_TRUE(openAttemptLog(wide(logPath)));
        const DWORD start = GetTickCount();
        const BOOL ok = transferUpdateFiles(address, wide(programDir), noProgressTarget);
        const DWORD took = GetTickCount() - start;
        closeAttemptLog();
        std::string log;
        readWholeFile(logPath, log);
        EXPECT_TRUE(ok) << attempt << ", the log:\n" << log;
        EXPECT_LT(took, 10000u) << attempt;
        for (const char* name : {packageName, imageName}) {
            std::string sent, arrived, old;
            ASSERT_TRUE(readWholeFile(programDir + "\\" + name, sent));
            ASSERT_TRUE(readWholeFile(serverPath(std::string("/") + name), arrived)) << name;
            EXPECT_TRUE(sent == arrived) << name << " differs";
            ASSERT_TRUE(readWholeFile(serverPath(std::string("/old/") + name), old));
            EXPECT_EQ(old, "old copy.");
        }
    }
}

} // namespace
