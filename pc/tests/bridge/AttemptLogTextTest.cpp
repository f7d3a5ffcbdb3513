// The attempt log's file and the device link's texts in it.
#include <gtest/gtest.h>

#include <windows.h>
#include <winsock.h>

#include <regex>
#include <string>

#include "pc/link/AttemptLog.h"
#include "pc/link/LinkLogText.h"
#include "pc/link/LinkSockets.h"
#include "tests/support/pc/TestEnvironment.h"

TEST(AttemptLog, WritesOnlyWhileOpenEachLineTimedAndWhole) {
    const std::string path = makeScratchFolder("attempt-log") + "\\log.txt";
    closeAttemptLog();
    attemptLog("before");
    ASSERT_TRUE(openAttemptLog(wide(path)));
    EXPECT_TRUE(attemptLogOpen());
    attemptLog("one %d", 1);
    attemptLog("%s", std::string(5000, 'x').c_str());
    closeAttemptLog();
    attemptLog("after");
    EXPECT_FALSE(attemptLogOpen());

    std::string text;
    ASSERT_TRUE(readWholeFile(path, text));
    const std::regex lines("( *[0-9]+\\.[0-9]{3} one 1\r\n)( *[0-9]+\\.[0-9]{3} x+\r\n)");
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(text, parts, lines)) << text.substr(0, 200);
    EXPECT_LT(parts[2].length(), 5000) << "a long line is cut, and still ends its line";

    EXPECT_FALSE(openAttemptLog(wide(path + "\\no such folder\\log.txt")));
    EXPECT_FALSE(attemptLogOpen());
}

TEST(AttemptLogText, ErrorsAndConnectsByName) {
    EXPECT_EQ(systemErrorText(WSAECONNREFUSED), "WSAECONNREFUSED (10061)");
    EXPECT_EQ(systemErrorText(ERROR_DISK_FULL), "ERROR_DISK_FULL (112)");
    EXPECT_EQ(systemErrorText(54321), "error (54321)");
    EXPECT_EQ(connectOutcomeText(0, 10000), "connected");
    EXPECT_EQ(connectOutcomeText(WSAECONNREFUSED, 10000), "refused: WSAECONNREFUSED (10061)");
    EXPECT_EQ(connectOutcomeText(WSAETIMEDOUT, 10000), "no answer within 10 s: WSAETIMEDOUT (10060)");
    EXPECT_EQ(connectOutcomeText(WSAETIMEDOUT, 2500), "no answer within 2.5 s: WSAETIMEDOUT (10060)");
    EXPECT_EQ(connectOutcomeText(WSAENETUNREACH, 10000), "failed: WSAENETUNREACH (10051)");
}

TEST(AttemptLogText, LinesAsAPersonReadsThemWithoutThePassword) {
    const struct {
        std::string line;
        std::string logged;
    } cases[] = {
        {"USER root", "USER root"},
        {"PASS tavrin", "PASS ******"},
        {"PASS ", "PASS ******"},
        {"PASS a b\\c", "PASS ******"},
        {"CALL QPE/System execute(QString) romwright ", "CALL QPE/System execute(QString) romwright "},
        {"STOR a\tb", "STOR a\\x09b"},
    };
    // One masker for the bridge's lines and the FTP client's.
    for (const auto& c : cases)
        EXPECT_EQ(sentLineForLog(c.line), c.logged) << c.logged;

    EXPECT_EQ(withoutSecret("530 no user with password tavrin, tavrin", "tavrin"),
              "530 no user with password ******, ******");
    EXPECT_EQ(withoutSecret("530 Login incorrect", ""), "530 Login incorrect");

    EXPECT_EQ(printableLine("200 Command okay\r"), "200 Command okay\\r");
    EXPECT_EQ(printableLine(std::string("\x01"
                                        "a\\\xff",
                                        4)),
              "\\x01a\\\\\\xFF");
    EXPECT_EQ(printableLine(std::string(300, 'x')), std::string(200, 'x') + " ... (300 bytes in all)");
}
