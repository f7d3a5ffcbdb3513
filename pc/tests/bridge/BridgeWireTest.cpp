// The bridge client against the simulated handheld: what goes on the wire,
// byte for byte, and how each kind of answer, silence or refusal ends.
#include <gtest/gtest.h>

#include <windows.h>
#include <winsock.h>

#include <string>

#include "pc/link/BridgeSettings.h"
#include "pc/link/DeviceLink.h"
#include "tests/support/pc/SimControl.h"

namespace {

const char installLine[] =
    "CALL QPE/Package installPackage(QString) /home/root/Documents/qpe-appROM_1.5.0-1_arm.ipk \n";
const char startLine[] = "CALL QPE/System execute(QString) romwright \n";

class BridgeWireTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim.Reset();
        sim.Address(link.m_nAddr1, link.m_nAddr2, link.m_nAddr3, link.m_nAddr4);
        forgetBridgePassword();
    }
    void TearDown() override { forgetBridgePassword(); }

    // A login as the simulator records it: the password masked.
    std::string Login() { return "USER root\nPASS ******\n"; }

    // Milliseconds that call took.
    template <class Call> DWORD Timed(Call call) {
        DWORD start = GetTickCount();
        call();
        return GetTickCount() - start;
    }

    SimControl sim;
    CDeviceLink link;
};

} // namespace

TEST_F(BridgeWireTest, InstallAndStartSendsBothCommandsByteForByte) {
    sim.Set("bridge.answer", "200 Command okay");
    EXPECT_TRUE(link.InstallAndStart());
    EXPECT_EQ(sizeof installLine - 1, 90u);
    EXPECT_EQ(sizeof startLine - 1, 44u);
    // The shipped passwords of both sides agree: the default login is accepted.
    EXPECT_EQ(sim.Get("bridge.received"), Login() + installLine + Login() + startLine);
    EXPECT_EQ(sim.Get("bridge.connections"), "accepted\naccepted\n");
}

TEST_F(BridgeWireTest, InstallAndStartNeedsBothCommandsAndAlwaysSendsTheStart) {
    const std::string install =
        "QPE/Package\tinstallPackage(QString)\t/home/root/Documents/qpe-appROM_1.5.0-1_arm.ipk\n";
    const std::string start = "QPE/System\texecute(QString)\tromwright\n";
    struct Case {
        const char* answers;
        BOOL result;
    };
    const Case cases[] = {
        {"200 Command okay", TRUE},
        {"500 Install failed|200 Command okay", FALSE},
        {"200 Command okay|500 No such application", FALSE},
        {"500 Install failed", FALSE},
    };
    for (const Case& c : cases) {
        sim.Reset();
        sim.Set("bridge.answer", c.answers);
        EXPECT_EQ(link.InstallAndStart(), c.result) << "answers: " << c.answers;
        EXPECT_EQ(sim.Get("bridge.calls"), install + start) << "answers: " << c.answers;
    }
}

TEST_F(BridgeWireTest, ArgumentSpacesAreEscapedAndAnEmptyArgumentLeavesTwoSpaces) {
    struct Case {
        const char* argument;
        const char* line;
    };
    const Case cases[] = {
        {"/home/root/My Documents/a b.ipk",
         "CALL QPE/Package installPackage(QString) /home/root/My&0x20;Documents/a&0x20;b.ipk \n"},
        {"", "CALL QPE/Package installPackage(QString)  \n"},
    };
    for (const Case& c : cases) {
        sim.Reset();
        sim.Set("bridge.answer", "200 Command okay");
        EXPECT_TRUE(link.SendBridgeCommand("QPE/Package", "installPackage(QString)", c.argument));
        EXPECT_EQ(sim.Get("bridge.received"), Login() + c.line);
        EXPECT_EQ(sim.Get("bridge.calls"), std::string("QPE/Package\tinstallPackage(QString)\t") + c.argument + "\n");
    }
}

TEST_F(BridgeWireTest, OnlyTheExactAnswerLineCounts) {
    struct Case {
        const char* fault;
        const char* answer;
        BOOL result;
    };
    const Case cases[] = {
        {"", "200 Command okay", TRUE}, {"crlf", "200 Command okay", FALSE}, {"", "200 Command okay, and more", FALSE},
        {"", "200 Command oka", FALSE}, {"", "200 command okay", FALSE},     {"refuse_login", "200 Command okay", TRUE},
    };
    for (const Case& c : cases) {
        sim.Reset();
        sim.Set("bridge.fault", c.fault);
        sim.Set("bridge.answer", c.answer);
        EXPECT_EQ(link.SendBridgeCommand("QPE/System", "execute(QString)", "romwright"), c.result)
            << "fault '" << c.fault << "', answer '" << c.answer << "'";
        EXPECT_EQ(sim.Get("bridge.received"), Login() + startLine) << "fault '" << c.fault << "'";
    }
}

TEST_F(BridgeWireTest, WrongPasswordIsNotLetIn) {
    sim.Set("bridge.password", "abcdef");
    EXPECT_FALSE(link.SendBridgeCommand("QPE/System", "execute(QString)", "romwright"));
    EXPECT_EQ(sim.Get("bridge.calls"), "");
}

TEST_F(BridgeWireTest, StoredPasswordIsUsedAndNotKeptInTheClear) {
    ASSERT_TRUE(storeBridgePassword("qwerty"));
    sim.Set("bridge.password", "qwerty");
    sim.Set("bridge.answer", "200 Command okay");
    EXPECT_TRUE(link.SendBridgeCommand("QPE/System", "execute(QString)", "romwright"));
    EXPECT_EQ(sim.Get("bridge.received"), Login() + startLine);
    // The bridge expects "qwerty" and took the command: the login sent exactly that.
    EXPECT_EQ(sim.Get("bridge.calls"), "QPE/System\texecute(QString)\tromwright\n");

    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, bridgeSettingsKey, 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
    char stored[4096];
    DWORD size = sizeof stored;
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExA(key, bridgePasswordValue, nullptr, &type, reinterpret_cast<BYTE*>(stored), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(std::string(stored, size).find("qwerty"), std::string::npos);

    ASSERT_TRUE(forgetBridgePassword());
    sim.Reset();
    sim.Set("bridge.answer", "200 Command okay");
    EXPECT_TRUE(link.SendBridgeCommand("QPE/System", "execute(QString)", "romwright"));
    EXPECT_EQ(sim.Get("bridge.received"), Login() + startLine);
}

TEST_F(BridgeWireTest, BridgeThatClosesAtOnceFailsBothCommandsWithoutWaiting) {
    sim.Set("bridge.fault", "close");
    BOOL result = TRUE;
    DWORD spent = Timed([&] { result = link.InstallAndStart(); });
    EXPECT_FALSE(result);
    EXPECT_LT(spent, 10000u) << "waited for a line that could never come";
    // The start is tried all the same.
    EXPECT_EQ(sim.Get("bridge.connections"), "accepted\naccepted\n");
}

TEST_F(BridgeWireTest, SilentBridgeFailsWithinTheLineLimit) {
    sim.Set("bridge.fault", "silent");
    link.m_dwLineLimitMs = 500;
    BOOL result = TRUE;
    DWORD spent = Timed([&] { result = link.SendBridgeCommand("QPE/System", "execute(QString)", "romwright"); });
    EXPECT_FALSE(result);
    EXPECT_GE(spent, 400u);
    EXPECT_LT(spent, 5000u) << "one silent line must not cost more than its limit";
    // The exchange ends with the line that ran out of time.
    EXPECT_EQ(sim.Get("bridge.received"), "");
}

// Every byte comes well within the line limit, yet the exchange as a whole
// runs out of time before the command is ever sent.
TEST_F(BridgeWireTest, DrippingBridgeFailsWithinTheExchangeLimit) {
    sim.Set("bridge.answer", "200 Command okay");
    sim.Set("bridge.drip", "0.2");
    link.m_dwExchangeLimitMs = 1000;
    EXPECT_FALSE(link.SendBridgeCommand("QPE/System", "execute(QString)", "romwright"));
    EXPECT_EQ(sim.Get("bridge.calls"), "");
}

TEST_F(BridgeWireTest, ProbeOnlyConnects) {
    EXPECT_TRUE(link.CheckConnection());
    // The probe exchanges nothing, so the simulator may record the connection
    // on its own thread only after the probe has returned.
    std::string connections;
    for (int wait = 0; wait < 250 && (connections = sim.Get("bridge.connections")).empty(); ++wait)
        Sleep(20);
    EXPECT_EQ(connections, "accepted\n");
    EXPECT_EQ(sim.Get("bridge.received"), "");
}

TEST_F(BridgeWireTest, NothingListeningFailsEveryStepQuickly) {
    link.m_nAddr4 = 99; // a loopback address where nothing listens
    BOOL probe = TRUE;
    BOOL install = TRUE;
    DWORD spent = Timed([&] {
        probe = link.CheckConnection();
        install = link.InstallAndStart();
    });
    EXPECT_FALSE(probe);
    EXPECT_FALSE(install);
    EXPECT_LT(spent, 5000u) << "a refused connection must fail at once";
    EXPECT_EQ(link.OpenBridgeSocket(), INVALID_SOCKET);
}

// A listener whose accept queue is full leaves further connection requests
// unanswered: the connect limit, not the system's time-out, ends the wait.
TEST_F(BridgeWireTest, UnansweredConnectFailsWithinTheConnectLimit) {
    link.m_nAddr4 = 98;
    sockaddr_in at = link.BridgeAddress();
    SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    SOCKET fillers[4];
    for (SOCKET& filler : fillers) {
        filler = socket(AF_INET, SOCK_STREAM, 0);
        u_long nonBlocking = 1;
        ioctlsocket(filler, FIONBIO, &nonBlocking);
        connect(filler, reinterpret_cast<sockaddr*>(&at), sizeof at);
    }
    Sleep(200);

    link.m_dwConnectLimitMs = 500;
    BOOL probe = TRUE;
    DWORD spent = Timed([&] { probe = link.CheckConnection(); });
    for (SOCKET filler : fillers)
        closesocket(filler);
    closesocket(listener);

    EXPECT_FALSE(probe);
    if (spent < 400)
        GTEST_SKIP() << "this system refuses a full listener's requests instead of leaving them unanswered";
    EXPECT_LT(spent, 5000u);
}
