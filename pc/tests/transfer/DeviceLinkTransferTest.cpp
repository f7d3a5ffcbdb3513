// romwright.exe's face of the transfer: CDeviceLink::TransferFiles posts each
// percentage to the window it is given, as that window's message and code,
// and posts nothing when it is given none.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "pc/link/windows/DeviceLink.h"
#include "tests/support/pc/SimControl.h"
#include "cmake/SystemFacts.h"
#include "tests/support/pc/TestEnvironment.h"

namespace {

const UINT progressMessage = WM_APP + 4;
const WPARAM progressCode = 4;

// What was posted to this thread with the progress message, to any window or none.
std::vector<int> takePosted(HWND window) {
    std::vector<int> values;
    MSG msg;
    while (PeekMessageA(&msg, window, progressMessage, progressMessage, PM_REMOVE)) {
        EXPECT_EQ(msg.wParam, progressCode);
        values.push_back(static_cast<int>(msg.lParam));
    }
    return values;
}

TEST(DeviceLinkTransfer, PostsEachPercentageToItsWindowAndNothingWithoutOne) {
    SimControl sim;
    sim.Reset();
    // The program directory is this test program's folder.
    CDeviceLink link;
    sim.Address(link.m_nAddr1, link.m_nAddr2, link.m_nAddr3, link.m_nAddr4);
    const std::string programDir = utf8(link.m_path.GetProgramDir());
    writeWholeFile(pathIn(programDir, facts::packageFileName), std::string(300000, 'p'));
    writeWholeFile(pathIn(programDir, facts::imageFileName), std::string(1048576, 'i'));
    // A system class will do: nothing is dispatched to it.
    HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);

    EXPECT_TRUE(link.TransferFiles({window, progressMessage, progressCode}));
    EXPECT_EQ(takePosted(window), (std::vector<int>{22, 61, 100}));

    EXPECT_TRUE(link.TransferFiles(noProgressWindow));
    EXPECT_TRUE(takePosted(nullptr).empty());

    DestroyWindow(window);
    removeFile(pathIn(programDir, facts::packageFileName));
    removeFile(pathIn(programDir, facts::imageFileName));
}

} // namespace
