/*
 * Checks how an address gets from the wizard's IP Setting dialog to its device link. Each test
 * makes a wizard, sets the link's four numbers if it needs a special start, and hands runWizard
 * one function for each opening of the address dialog. The dialog opens with the link's current
 * address; OK carries the boxes back to the link, while Cancel, Escape and the close box leave it
 * alone. The tests read the link after the wizard has closed.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "pc/tests/app/DialogRunner.h"
#include "pc/app/RomwrightDlg.h"
#include "pc/tests/app/TestImage.h"
#include "tests/support/uidriver/UiDriver.h"
#include "pc/res/resource.h"

namespace {

const char kTitle[] = "FlashROM Update";
const char kAddressCaption[] = "IP Address Setting";

void setLinkAddress(CDeviceLink& link, int a1, int a2, int a3, int a4) {
    link.m_nAddr1 = a1;
    link.m_nAddr2 = a2;
    link.m_nAddr3 = a3;
    link.m_nAddr4 = a4;
}

std::string linkAddress(const CDeviceLink& link) {
    return std::to_string(link.m_nAddr1) + "." + std::to_string(link.m_nAddr2) + "." + std::to_string(link.m_nAddr3) +
           "." + std::to_string(link.m_nAddr4);
}

// What the open dialog shows, which may differ from linkAddress() until OK is accepted.
std::string boxes(HWND dialog) {
    return controlText(dialog, IDC_OCTET1) + "." + controlText(dialog, IDC_OCTET2) + "." +
           controlText(dialog, IDC_OCTET3) + "." + controlText(dialog, IDC_OCTET4);
}

class IpSetting : public ::testing::Test {
protected:
    // The program finds its image by its own path, here the test program's folder, so one image
    // written before the first test serves them all.
    static void SetUpTestSuite() { writeUpdateImage(ownProgramFolder()); }

    // Runs the wizard: greeting answered with OK, then for each use of IP
    // Setting, work(addressDialog) while it is open; then Cancel.
    void runWizard(CRomwrightDlg& wizard, const std::vector<std::function<void(HWND)>>& uses) {
        runDialog(wizard, [&] {
            HWND greeting = waitForOwnMessageBox();
            // A failed ASSERT leaves only this lambda; runDialog then closes whatever is still
            // open.
            ASSERT_NE(greeting, nullptr);
            // Makes sure that this is the greeting and not some other message box.
            ASSERT_EQ(windowText(greeting), kTitle);
            clickButton(greeting, IDOK);
            ASSERT_TRUE(waitForGone(greeting));
            HWND window = wizard.m_hWnd;
            // A modal box disables its owner, so the wizard can be clicked only once it is enabled
            // again.
            ASSERT_TRUE(waitUntil([&] { return isEnabled(window); }, 5000));
            for (const auto& use : uses) {
                clickButton(window, IDC_IP_SETTING);
                HWND address = waitForOwnWindow(kAddressCaption);
                ASSERT_NE(address, nullptr);
                // Owned by the wizard, which waits behind it.
                EXPECT_EQ(::GetWindow(address, GW_OWNER), window);
                use(address);
                // Each function has to close the address dialog itself; if it does not, this wait
                // runs out and the remaining uses are skipped.
                ASSERT_TRUE(waitForGone(address));
            }
            clickButton(window, IDCANCEL);
            EXPECT_TRUE(waitForGone(window));
        });
    }
};

} // namespace

TEST_F(IpSetting, AConfirmedAddressReachesTheDeviceLink) {
    CRomwrightDlg wizard;
    runWizard(wizard, {
                          [](HWND address) {
                              // Nothing has set the link here, so this is the address a new one
                              // starts with.
                              EXPECT_EQ(boxes(address), "192.168.129.201");
                              typeText(address, IDC_OCTET1, "10");
                              typeText(address, IDC_OCTET2, "1");
                              typeText(address, IDC_OCTET3, "2");
                              typeText(address, IDC_OCTET4, "5");
                              clickButton(address, IDOK);
                          },
                          // The next opening starts from the confirmed address.
                          [](HWND address) {
                              EXPECT_EQ(boxes(address), "10.1.2.5");
                              clickButton(address, IDCANCEL);
                          },
                      });
    EXPECT_EQ(linkAddress(wizard.m_link), "10.1.2.5");
    // The link's own text must agree with its four numbers.
    EXPECT_EQ(wizard.m_link.AddressText(), "10.1.2.5");
}

TEST_F(IpSetting, DefaultThenCancelLeavesTheAddress) {
    CRomwrightDlg wizard;
    // Differs from the default in every number, so a default that slipped through on Cancel would
    // show.
    setLinkAddress(wizard.m_link, 127, 1, 5, 1);
    runWizard(wizard, {[](HWND address) {
                  EXPECT_EQ(boxes(address), "127.1.5.1");
                  clickButton(address, IDC_DEFAULT);
                  EXPECT_TRUE(waitUntil([&] { return boxes(address) == "192.168.129.201"; }, 5000));
                  // The close box must act as Cancel.
                  closeBox(address);
              }});
    EXPECT_EQ(linkAddress(wizard.m_link), "127.1.5.1");
}

TEST_F(IpSetting, DefaultThenOkSetsTheDefaultAddress) {
    CRomwrightDlg wizard;
    // Starts away from the default; otherwise the final check would pass even if OK did nothing.
    setLinkAddress(wizard.m_link, 127, 1, 5, 1);
    runWizard(wizard, {[](HWND address) {
                  clickButton(address, IDC_DEFAULT);
                  EXPECT_TRUE(waitUntil([&] { return boxes(address) == "192.168.129.201"; }, 5000));
                  clickButton(address, IDOK);
              }});
    EXPECT_EQ(linkAddress(wizard.m_link), "192.168.129.201");
}

TEST_F(IpSetting, ARefusedAddressNeverReachesTheDeviceLink) {
    CRomwrightDlg wizard;
    runWizard(wizard, {[](HWND address) {
                  typeText(address, IDC_OCTET1, "10");
                  // 0 is below the allowed 1 to 255, so OK is refused although the 10 in the first
                  // box is valid.
                  typeText(address, IDC_OCTET2, "0");
                  clickButton(address, IDOK);
                  HWND box = waitForOwnMessageBox();
                  ASSERT_NE(box, nullptr);
                  clickButton(box, IDOK);
                  ASSERT_TRUE(waitForGone(box));
                  pressKey(address, VK_ESCAPE);
              }});
    // The dialog stores a number before it checks the range, so its first field may already hold
    // 10. The link must still have its old address, since the dialog ended with Cancel.
    EXPECT_EQ(linkAddress(wizard.m_link), "192.168.129.201");
}
