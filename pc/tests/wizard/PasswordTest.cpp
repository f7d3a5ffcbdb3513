// The bridge password as its owner sets it: "romwright.exe /password", the
// masked box filled in and confirmed or cancelled, then whole update attempts
// against a simulated handheld whose bridge expects a password of its own.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pc/link/windows/BridgeSettings.h"
#include "tests/support/pc/SimControl.h"
#include "cmake/SystemFacts.h"
#include "tests/support/pc/TestEnvironment.h"
#include "tests/support/uidriver/UiDriver.h"
#include "tests/support/uidriver/WindowPng.h"
#include "pc/tests/wizard/WizardDriver.h"
#include "pc/res/resource.h"

namespace {

const char* const kPackageName = facts::packageFileName;

// The PASS lines the bridge received, in order.
std::vector<std::string> passLines(const std::string& received) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < received.size()) {
        size_t end = received.find('\n', at);
        std::string line = received.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.rfind("PASS ", 0) == 0)
            lines.push_back(line);
        at = end == std::string::npos ? received.size() : end + 1;
    }
    return lines;
}

class BridgePassword : public ::testing::Test {
protected:
    void SetUp() override {
        // Nobody else's stored value, and none left behind for other tests.
        ASSERT_TRUE(forgetBridgePassword());
        m_sim.Reset();
        // The program's own default, with nothing stored.
        m_shipped = bridgePassword();
        m_name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_folder = makeScratchFolder(m_name);
        ASSERT_TRUE(CopyFileA(programPath().c_str(), (m_folder + "\\romwright.exe").c_str(), FALSE));
        writeWholeFile(m_folder + "\\" + kPackageName, std::string(300000, 'p'));
        writeWholeFile(m_folder + "\\" + facts::imageFileName, imageWithVersion(0x0130));
    }
    void TearDown() override { forgetBridgePassword(); }

    // romwright.exe with option: its password dialog alone, with a masked box.
    HWND OpenDialog(ProgramRun& run, const char* option = "/password") {
        if (!run.start(m_folder + "\\romwright.exe", m_folder, option))
            return nullptr;
        HWND dialog = waitForWindow(programString(IDS_PASSWORD_TITLE), run.processId(), 20000);
        if (!dialog)
            return nullptr;
        EXPECT_EQ(windowsOf(run.processId()).size(), 1u) << "another window came with the dialog";
        EXPECT_EQ(controlText(dialog, IDC_PASSWORD_PROMPT), programString(IDS_PASSWORD_PROMPT));
        HWND box = control(dialog, IDC_PASSWORD);
        EXPECT_TRUE(box && (GetWindowLongA(box, GWL_STYLE) & ES_PASSWORD)) << "the box must mask what is typed";
        return dialog;
    }

    // The value typed into the dialog's box, then OK (or Cancel); the program
    // ends without an update.
    void SetThroughDialog(const std::string& typed, int button = IDOK, const char* option = "/password") {
        ProgramRun run;
        HWND dialog = OpenDialog(run, option);
        ASSERT_NE(dialog, nullptr);
        typeText(dialog, IDC_PASSWORD, typed);
        EXPECT_TRUE(saveWindowPng(dialog, artifactPath("password-" + m_name + ".png")));
        clickButton(dialog, button);
        DWORD exitCode = 1;
        bool sawOther = false;
        EXPECT_TRUE(waitUntil([&] {
            for (HWND window : windowsOf(run.processId()))
                sawOther = sawOther || isWizard(window) || isProgramMessageBox(window);
            return !run.running();
        }));
        EXPECT_FALSE(sawOther) << "no update may start";
        EXPECT_TRUE(run.waitForExit(0, &exitCode));
        EXPECT_EQ(exitCode, 0u);
    }

    // One whole attempt through the wizard; true when the completion dialog
    // came, which is then read to its end.
    bool UpdateCompletes() {
        m_sim.Set("bridge.answer", "200 Command okay");
        WizardProcess program;
        HWND wizard = startToIdle(program, m_folder);
        std::string numbers[4];
        simAddressNumbers(numbers);
        if (!wizard || !setAddress(program, wizard, numbers))
            return false;
        clickButton(wizard, IDC_UPDATE);
        HWND finish = program.WaitForWindow([](HWND w) { return isFinishDialog(w) || isProgramMessageBox(w); });
        if (!finish || !isFinishDialog(finish)) {
            if (finish)
                ADD_FAILURE() << "the attempt ended with: " << messageBoxText(finish);
            return false;
        }
        clickButton(finish, IDCANCEL);
        waitUntil([&] { return controlText(finish, IDC_MESSAGE) == programString(IDS_HARD_RESET); });
        clickButton(finish, IDCANCEL);
        EXPECT_TRUE(program.WaitForExit());
        return true;
    }

    // A whole attempt completes, and every login it made was let in by a bridge
    // that expects password: each sent exactly that. The bridge records a
    // password masked, and takes a command only after a login it accepted.
    void ExpectAttemptLogsInWith(const std::string& password) {
        m_sim.Set("bridge.password", password);
        EXPECT_TRUE(UpdateCompletes());
        const std::vector<std::string> sent = passLines(m_sim.Get("bridge.received"));
        ASSERT_FALSE(sent.empty());
        for (const std::string& line : sent)
            EXPECT_EQ(line, "PASS ******");
        const std::string calls = m_sim.Get("bridge.calls");
        EXPECT_EQ(static_cast<size_t>(std::count(calls.begin(), calls.end(), '\n')), sent.size());
    }

    SimControl m_sim;
    std::string m_shipped;
    std::string m_name;
    std::string m_folder;
};

} // namespace

TEST_F(BridgePassword, SetThroughTheDialogIsWhatTheBridgeGets) {
    const std::string password = "harbour 7";
    ASSERT_NE(password, m_shipped);
    SetThroughDialog(password);

    ExpectAttemptLogsInWith(password);
}

TEST_F(BridgePassword, EmptyBringsBackTheShippedDefault) {
    SetThroughDialog("harbour7");
    SetThroughDialog("", IDOK, "-PassWord");

    ExpectAttemptLogsInWith(m_shipped);
}

TEST_F(BridgePassword, CancelLeavesTheStoredValue) {
    SetThroughDialog("harbour7");
    SetThroughDialog("something else", IDCANCEL);

    ExpectAttemptLogsInWith("harbour7");
}

// A line break would let the rest of the value go to the bridge as a line of
// its own: such a value is refused in the dialog and nothing is stored.
TEST_F(BridgePassword, LineBreakIsRefusedAndNothingStored) {
    ProgramRun run;
    HWND dialog = OpenDialog(run);
    ASSERT_NE(dialog, nullptr);
    typeText(dialog, IDC_PASSWORD, "abc\nCALL QPE/System execute(QString) x");
    clickButton(dialog, IDOK);
    HWND box = waitForMessageBox(run.processId(), 20000);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(messageBoxText(box), programString(IDS_PASSWORD_BAD_CHARACTER));
    EXPECT_TRUE(saveWindowPng(box, artifactPath("password-refused.png")));
    clickButton(box, IDOK);
    ASSERT_TRUE(waitUntil([&] { return !IsWindow(box); }));
    EXPECT_TRUE(IsWindowVisible(dialog));
    clickButton(dialog, IDCANCEL);
    EXPECT_TRUE(run.waitForExit(20000));
    EXPECT_EQ(bridgePassword(), m_shipped);
}
