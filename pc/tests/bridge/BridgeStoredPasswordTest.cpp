// romwright.exe's face of the bridge client: CDeviceLink logs in with the
// password stored for the Windows account, sealed, or the shipped one.
#include <gtest/gtest.h>

#include <windows.h>
#include <winsock.h>

#include <string>

#include "pc/link/windows/BridgeSettings.h"
#include "pc/link/windows/DeviceLink.h"
#include "tests/support/pc/SimControl.h"

namespace {

const char startLine[] = "CALL QPE/System execute(QString) romwright \n";

class BridgeStoredPasswordTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim.Reset();
        sim.Address(link.m_nAddr1, link.m_nAddr2, link.m_nAddr3, link.m_nAddr4);
        forgetBridgePassword();
    }
    void TearDown() override { forgetBridgePassword(); }

    std::string Login() { return "USER root\nPASS ******\n"; }

    SimControl sim;
    CDeviceLink link;
};

} // namespace

TEST_F(BridgeStoredPasswordTest, StoredPasswordIsUsedAndNotKeptInTheClear) {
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

TEST_F(BridgeStoredPasswordTest, ProbeAndBridgeSocketOfTheLink) {
    EXPECT_TRUE(link.CheckConnection());
    SOCKET s = link.OpenBridgeSocket();
    EXPECT_NE(s, INVALID_SOCKET);
    closesocket(s);
    link.m_nAddr4 = 99; // nothing listens there
    EXPECT_FALSE(link.CheckConnection());
    EXPECT_EQ(link.OpenBridgeSocket(), INVALID_SOCKET);
}
