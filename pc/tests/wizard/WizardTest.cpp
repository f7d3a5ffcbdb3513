// The wizard dialog as a user meets it: romwright.exe run under Wine beside an
// update image, against the simulated handheld, driven from outside.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <winsock.h>

#include <string>

#include "image/ImageLayout.h"
#include "tests/support/pc/SimControl.h"
#include "cmake/SystemFacts.h"
#include "tests/support/pc/TestEnvironment.h"
#include "tests/support/uidriver/UiDriver.h"
#include "tests/support/uidriver/WindowPng.h"
#include "pc/app/UpdateEvent.h"
#include "pc/tests/wizard/WizardDriver.h"
#include "pc/res/resource.h"

namespace {

const char* const kPackageName = facts::packageFileName;
const int kColumnControls[] = {IDC_UPDATE, IDC_IP_SETTING, IDCANCEL, IDC_UPDATE_LABEL, IDC_IP_LABEL, IDC_CANCEL_LABEL};

std::string stepText(UINT id) { return programString(id) + programString(IDS_DO_NOT_REMOVE); }

bool visible(HWND hDlg, int id) { return isVisible(control(hDlg, id)); }

int progressPosition(HWND wizard) {
    DWORD_PTR position = 0;
    SendMessageTimeoutA(GetDlgItem(wizard, IDC_PROGRESS), PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 5000, &position);
    return static_cast<int>(position);
}

// A loopback stand-in for a handheld that accepts connections and never
// speaks, so an attempt stays in its step for as long as a test needs.
class SilentHandheld {
public:
    explicit SilentHandheld(const char* address) {
        WSADATA data;
        WSAStartup(MAKEWORD(1, 1), &data);
        m_bridge = listenOn(address, facts::bridgePort);
        m_ftp = listenOn(address, facts::ftpPort);
    }
    ~SilentHandheld() {
        Hangs();
        WSACleanup();
    }
    bool Listening() const { return m_bridge != INVALID_SOCKET && m_ftp != INVALID_SOCKET; }
    // Every connection made so far and every listener is closed.
    void Hangs() {
        for (SOCKET* s : {&m_bridge, &m_ftp}) {
            if (*s != INVALID_SOCKET)
                closesocket(*s);
            *s = INVALID_SOCKET;
        }
    }

private:
    static SOCKET listenOn(const char* address, unsigned short port) {
        SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in where = {};
        where.sin_family = AF_INET;
        where.sin_port = htons(port);
        where.sin_addr.s_addr = inet_addr(address);
        if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
            listen(s, 4) != 0) {
            if (s != INVALID_SOCKET)
                closesocket(s);
            return INVALID_SOCKET;
        }
        return s;
    }
    SOCKET m_bridge = INVALID_SOCKET;
    SOCKET m_ftp = INVALID_SOCKET;
};

class WizardTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_folder = makeScratchFolder(m_name);
        ASSERT_TRUE(copyFile(programPath(), m_folder + "\\romwright.exe"));
        writeWholeFile(m_folder + "\\" + kPackageName, std::string(300000, 'p'));
        m_sim.Reset();
    }

    void WriteImage(unsigned short version) {
        writeWholeFile(m_folder + "\\" + facts::imageFileName, imageWithVersion(version));
    }

    void Shot(HWND hWnd, const std::string& state) {
        std::string path = artifactPath("wizard-" + m_name + "-" + state + ".png");
        EXPECT_TRUE(saveWindowPng(hWnd, path)) << path;
    }

    // The program's own message box: owned by the wizard, its caption, OK
    // alone unless asked for, no icon. Returns its text.
    std::string ProgramBox(HWND box, bool withCancel = false) {
        EXPECT_EQ(GetWindow(box, GW_OWNER), m_wizard);
        EXPECT_EQ(windowText(box), "FlashROM Update");
        EXPECT_TRUE(GetDlgItem(box, IDOK) != nullptr && visible(box, IDOK));
        EXPECT_EQ(GetDlgItem(box, IDCANCEL) != nullptr && visible(box, IDCANCEL), withCancel);
        HWND icon = GetDlgItem(box, 0x0440);
        DWORD_PTR hIcon = 0;
        if (icon)
            SendMessageTimeoutA(icon, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 5000, &hIcon);
        EXPECT_EQ(hIcon, 0u) << "the box shows an icon";
        return controlText(box, 0xFFFF);
    }

    // Started with an image of version; the welcome box answered with OK.
    void StartToIdle(unsigned short version = 0x0130) {
        WriteImage(version);
        m_wizard = startToIdle(m_program, m_folder);
        ASSERT_NE(m_wizard, nullptr);
    }

    // IP Setting, the four numbers typed, OK.
    void SetAddress(const char* a, const char* b, const char* c, const char* d) {
        const std::string numbers[4] = {a, b, c, d};
        ASSERT_TRUE(setAddress(m_program, m_wizard, numbers));
    }

    void SetSimAddress() {
        std::string numbers[4];
        simAddressNumbers(numbers);
        ASSERT_TRUE(setAddress(m_program, m_wizard, numbers));
    }

    // Update pressed; waits for the attempt's message box, watching the
    // progress bar meanwhile.
    HWND UpdateUntilBox(bool* barShown = nullptr) {
        clickButton(m_wizard, IDC_UPDATE);
        bool shown = false;
        HWND box = nullptr;
        waitUntil([&] {
            shown = shown || visible(m_wizard, IDC_PROGRESS);
            return (box = m_program.FindWindowNow(isProgramMessageBox)) != nullptr || !m_program.Running();
        });
        if (barShown)
            *barShown = shown;
        return box;
    }

    // Back to the screen before Update: the steps, a still and empty status
    // line, the six controls enabled, no progress bar.
    void ExpectIdle() {
        waitUntil([&] {
            bool enabled = true;
            for (int id : kColumnControls)
                enabled = enabled && isEnabled(control(m_wizard, id));
            return enabled && controlText(m_wizard, IDC_INSTRUCTIONS) == programString(IDS_INSTRUCTIONS);
        });
        EXPECT_EQ(controlText(m_wizard, IDC_INSTRUCTIONS), programString(IDS_INSTRUCTIONS));
        for (int id : kColumnControls)
            EXPECT_TRUE(isEnabled(control(m_wizard, id))) << id;
        EXPECT_FALSE(visible(m_wizard, IDC_PROGRESS));
        // Still: it stays empty for longer than two blink periods.
        EXPECT_FALSE(waitUntil([&] { return !controlText(m_wizard, IDC_STATUS).empty(); }, 1300));
    }

    void Post(WPARAM code, LPARAM value) { PostMessageA(m_wizard, WM_UPDATE_EVENT, code, value); }

    std::string m_name;
    std::string m_folder;
    SimControl m_sim;
    WizardProcess m_program;
    HWND m_wizard = nullptr;
};

} // namespace

// The welcome box reads the image's version; Cancel there ends the program
// without another word.
TEST_F(WizardTest, GreetingShowsTheImageVersionAndCancelEnds) {
    const struct {
        unsigned short version;
        const char* shown;
    } cases[] = {{0x0130, "1.30"}, {0x0105, "1.5"}, {0x010A, "1.a"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        WriteImage(c.version);
        WizardProcess program;
        ASSERT_TRUE(program.Start(m_folder));
        HWND box = program.WaitForMessageBox();
        ASSERT_NE(box, nullptr);
        m_wizard = program.WaitForWizard();
        ASSERT_NE(m_wizard, nullptr);
        EXPECT_EQ(windowText(m_wizard), "FlashROM Update");
        EXPECT_EQ(controlText(m_wizard, IDC_INSTRUCTIONS), programString(IDS_INSTRUCTIONS));
        EXPECT_EQ(controlText(m_wizard, IDC_STATUS), "");
        EXPECT_FALSE(visible(m_wizard, IDC_PROGRESS));
        for (int id : kColumnControls)
            EXPECT_TRUE(isEnabled(control(m_wizard, id))) << id;

        std::string text = ProgramBox(box, true);
        EXPECT_NE(text.find(std::string("have version ") + c.shown + ". You can check"), std::string::npos) << text;
        Shot(box, std::string("welcome-") + c.shown);

        clickButton(box, IDCANCEL);
        ASSERT_TRUE(waitUntil([&] { return !IsWindow(box); }));
        bool sawBox = true;
        EXPECT_TRUE(program.WaitForExit(kWaitLimitMs, &sawBox));
        EXPECT_FALSE(sawBox);
    }
}

TEST_F(WizardTest, WithoutAnImageOnlyTheBadImageBoxThenTheEnd) {
    ASSERT_TRUE(m_program.Start(m_folder));
    HWND box = m_program.WaitForMessageBox();
    ASSERT_NE(box, nullptr);
    m_wizard = m_program.WaitForWizard();
    EXPECT_EQ(ProgramBox(box), "Unable to read new ROM image.");
    Shot(box, "bad-image");
    clickButton(box, IDOK);
    ASSERT_TRUE(waitUntil([&] { return !IsWindow(box); }));
    bool sawBox = true;
    EXPECT_TRUE(m_program.WaitForExit(kWaitLimitMs, &sawBox));
    EXPECT_FALSE(sawBox);
}

// Nothing listens at 127.1.6.2: the probe fails and the transfer never starts.
TEST_F(WizardTest, RefusedConnectionReportsAndReturnsToIdle) {
    StartToIdle();
    Shot(m_wizard, "idle");
    SetAddress("127", "1", "6", "2");
    bool barShown = true;
    HWND box = UpdateUntilBox(&barShown);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(barShown);
    EXPECT_EQ(ProgramBox(box), "Unable to connect to the Tavrin.");
    Shot(m_wizard, "connect-failed");
    clickButton(box, IDOK);
    ExpectIdle();
}

TEST_F(WizardTest, FailedTransferHidesTheBarBeforeItsBox) {
    m_sim.Set("ftp.disk_full", "1");
    StartToIdle();
    SetSimAddress();
    HWND box = UpdateUntilBox();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(visible(m_wizard, IDC_PROGRESS));
    EXPECT_EQ(ProgramBox(box), programString(IDS_COPY_FAILED));
    Shot(m_wizard, "copy-failed");
    clickButton(box, IDOK);
    ExpectIdle();
    // The install-and-start request was never made: the probe was the only
    // connection to the bridge.
    EXPECT_EQ(m_sim.Get("bridge.connections"), "accepted\n");
}

TEST_F(WizardTest, RefusedInstallReportsAndReturnsToIdle) {
    m_sim.Set("bridge.answer", "500 Command failed");
    StartToIdle();
    SetSimAddress();
    HWND box = UpdateUntilBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ProgramBox(box), "Unable to install the program on the Tavrin.");
    Shot(m_wizard, "install-failed");
    clickButton(box, IDOK);
    ExpectIdle();
}

TEST_F(WizardTest, SuccessShowsTheCompletionDialogThenEnds) {
    m_sim.Set("bridge.answer", "200 Command okay");
    StartToIdle();
    SetSimAddress();
    clickButton(m_wizard, IDC_UPDATE);
    HWND finish = m_program.WaitForFinishDialog();
    ASSERT_NE(finish, nullptr);
    EXPECT_EQ(m_program.FindWindowNow(isProgramMessageBox), nullptr);
    EXPECT_EQ(GetWindow(finish, GW_OWNER), m_wizard);
    EXPECT_EQ(controlText(m_wizard, IDC_INSTRUCTIONS), "Setup completed.");
    EXPECT_EQ(controlText(m_wizard, IDC_STATUS), "");
    EXPECT_FALSE(visible(m_wizard, IDC_PROGRESS));
    EXPECT_EQ(progressPosition(m_wizard), 100);
    Shot(m_wizard, "completed");
    Shot(finish, "finish-page1");

    std::string bytes;
    EXPECT_TRUE(readWholeFile(simRemotePath(kPackageName), bytes));
    EXPECT_EQ(bytes.size(), 300000u);
    EXPECT_TRUE(readWholeFile(simRemotePath(facts::imageFileName), bytes));
    EXPECT_EQ(bytes.size(), fullImageSize);

    std::string page1 = controlText(finish, IDC_MESSAGE);
    clickButton(finish, IDCANCEL);
    ASSERT_TRUE(waitUntil([&] { return controlText(finish, IDC_MESSAGE) != page1; }));
    Shot(finish, "finish-page2");
    EXPECT_TRUE(m_program.Running());
    clickButton(finish, IDCANCEL);
    EXPECT_TRUE(m_program.WaitForExit());
}

// From a folder the ANSI code page cannot spell, beside the folder it would
// turn that name into: the attempt sends its own two files, byte for byte.
TEST_F(WizardTest, SuccessFromAnUnspellableFolderSendsItsOwnFiles) {
    const std::string own = m_folder + "\\Łódź";
    const std::string neighbour = m_folder + "\\Lódz";
    const std::string ownPackage(300000, 'p');
    const std::string ownImage = imageWithVersion(0x0130);
    ASSERT_TRUE(CreateDirectoryW(wide(own).c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(wide(neighbour).c_str(), nullptr));
    ASSERT_TRUE(copyFile(programPath(), own + "\\romwright.exe"));
    writeWholeFile(own + "\\" + kPackageName, ownPackage);
    writeWholeFile(own + "\\" + facts::imageFileName, ownImage);
    writeWholeFile(neighbour + "\\" + kPackageName, std::string(200000, 'n'));
    writeWholeFile(neighbour + "\\" + facts::imageFileName, imageWithVersion(0x0200));

    m_sim.Set("bridge.answer", "200 Command okay");
    m_wizard = startToIdle(m_program, own);
    ASSERT_NE(m_wizard, nullptr);
    SetSimAddress();
    clickButton(m_wizard, IDC_UPDATE);
    HWND finish = m_program.WaitForFinishDialog();
    ASSERT_NE(finish, nullptr);

    std::string bytes;
    EXPECT_TRUE(readWholeFile(simRemotePath(kPackageName), bytes));
    EXPECT_TRUE(bytes == ownPackage) << "the package that arrived is not the program's own";
    EXPECT_TRUE(readWholeFile(simRemotePath(facts::imageFileName), bytes));
    EXPECT_TRUE(bytes == ownImage) << "the image that arrived is not the program's own";

    clickButton(finish, IDCANCEL);
    ASSERT_TRUE(waitUntil([&] { return controlText(finish, IDC_MESSAGE).find("hard reset") != std::string::npos; }));
    clickButton(finish, IDCANCEL);
    EXPECT_TRUE(m_program.WaitForExit());
}

// While a step waits on the handheld, Escape, Enter and the close box leave the
// dialog alone; once the attempt is over, Escape ends it as before.
TEST_F(WizardTest, AttemptIgnoresEscapeEnterAndCloseBox) {
    SilentHandheld handheld("127.1.6.3");
    ASSERT_TRUE(handheld.Listening());
    StartToIdle();
    SetAddress("127", "1", "6", "3");
    clickButton(m_wizard, IDC_UPDATE);
    ASSERT_TRUE(waitUntil([&] { return controlText(m_wizard, IDC_INSTRUCTIONS) == stepText(IDS_TRANSFERRING); }));
    for (int id : kColumnControls)
        EXPECT_FALSE(isEnabled(control(m_wizard, id))) << id;
    Shot(m_wizard, "transferring");

    pressKey(m_wizard, VK_ESCAPE);
    pressKey(m_wizard, VK_RETURN);
    closeBox(m_wizard);
    PostMessageA(m_wizard, WM_CLOSE, 0, 0);
    EXPECT_FALSE(m_program.WaitForExit(1500));
    EXPECT_TRUE(IsWindowVisible(m_wizard));
    EXPECT_EQ(controlText(m_wizard, IDC_INSTRUCTIONS), stepText(IDS_TRANSFERRING));

    handheld.Hangs();
    HWND box = m_program.WaitForMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ProgramBox(box), programString(IDS_COPY_FAILED));
    clickButton(box, IDOK);
    ExpectIdle();

    pressKey(m_wizard, VK_ESCAPE);
    EXPECT_TRUE(m_program.WaitForExit());
}

// Events posted to the dialog as the worker and the transfer would send them.
TEST_F(WizardTest, EventsMoveTheBarAndOthersChangeNothing) {
    StartToIdle();
    Post(UEV_PROBE_DONE, 0); // the probe succeeded
    ASSERT_TRUE(waitUntil([&] { return visible(m_wizard, IDC_PROGRESS); }));
    EXPECT_EQ(controlText(m_wizard, IDC_INSTRUCTIONS), stepText(IDS_TRANSFERRING));
    EXPECT_EQ(progressPosition(m_wizard), 0);

    // Blinking by its phases: shown, blank, shown again.
    std::string wait = programString(IDS_PLEASE_WAIT);
    EXPECT_TRUE(waitUntil([&] { return controlText(m_wizard, IDC_STATUS) == wait; }, 5000));
    EXPECT_TRUE(waitUntil([&] { return controlText(m_wizard, IDC_STATUS).empty(); }, 5000));
    EXPECT_TRUE(waitUntil([&] { return controlText(m_wizard, IDC_STATUS) == wait; }, 5000));

    for (int percent : {0, 25, 100}) {
        Post(UEV_PROGRESS, percent);
        EXPECT_TRUE(waitUntil([&] { return progressPosition(m_wizard) == percent; }, 5000)) << percent;
        Shot(m_wizard, "progress-" + std::to_string(percent));
    }
    Post(UEV_PROGRESS, 25);
    ASSERT_TRUE(waitUntil([&] { return progressPosition(m_wizard) == 25; }, 5000));

    for (WPARAM code : {3, 5, 7}) // codes the event header does not name
        Post(code, 0);
    // A marker: once the bar shows it, the codes posted before it were handled too.
    Post(UEV_PROGRESS, 30);
    ASSERT_TRUE(waitUntil([&] { return progressPosition(m_wizard) == 30; }, 5000));
    EXPECT_EQ(controlText(m_wizard, IDC_INSTRUCTIONS), stepText(IDS_TRANSFERRING));
    EXPECT_TRUE(visible(m_wizard, IDC_PROGRESS));
    EXPECT_EQ(m_program.FindWindowNow(isProgramMessageBox), nullptr);
    for (int id : kColumnControls)
        EXPECT_TRUE(isEnabled(control(m_wizard, id))) << id;

    Post(UEV_TRANSFER_DONE, 0); // the transfer is done; late progress must not bring the bar back
    ASSERT_TRUE(waitUntil([&] { return !visible(m_wizard, IDC_PROGRESS); }));
    EXPECT_EQ(controlText(m_wizard, IDC_INSTRUCTIONS), stepText(IDS_INSTALLING));
    Post(UEV_PROGRESS, 50);
    ASSERT_TRUE(waitUntil([&] { return progressPosition(m_wizard) == 50; }, 5000));
    EXPECT_FALSE(visible(m_wizard, IDC_PROGRESS));
    Shot(m_wizard, "installing");

    Post(UEV_INSTALL_DONE, 1); // the install failed
    HWND box = m_program.WaitForMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ProgramBox(box), "Unable to install the program on the Tavrin.");
    clickButton(box, IDOK);
    ExpectIdle();
}

// The commonest second try: the install is refused, the user presses Update
// again, and the attempt starts over with the bar at the start.
TEST_F(WizardTest, SecondTryAfterARefusedInstallStartsOverAndCompletes) {
    m_sim.Set("bridge.answer", "500 Command failed");
    StartToIdle();
    SetSimAddress();
    HWND box = UpdateUntilBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ProgramBox(box), programString(IDS_INSTALL_FAILED));
    EXPECT_EQ(progressPosition(m_wizard), 100);
    clickButton(box, IDOK);
    ExpectIdle();

    // The package's data connection held at a docked link's pace, so the bar
    // is seen before the transfer has moved it far.
    m_sim.Set("bridge.answer", "200 Command okay");
    m_sim.Set("ftp.rate", "100000");
    clickButton(m_wizard, IDC_UPDATE);
    ASSERT_TRUE(waitUntil([&] { return visible(m_wizard, IDC_PROGRESS); }));
    const int first = progressPosition(m_wizard);
    m_sim.Set("ftp.rate", "0");
    EXPECT_LT(first, 100) << "the bar went on from the last attempt";
    int last = first;
    HWND finish = m_program.WaitForWindow([&](HWND w) {
        int now = progressPosition(m_wizard);
        EXPECT_GE(now, last);
        last = now;
        return isFinishDialog(w) || isProgramMessageBox(w);
    });
    ASSERT_NE(finish, nullptr);
    ASSERT_TRUE(isFinishDialog(finish)) << messageBoxText(finish);
    EXPECT_EQ(progressPosition(m_wizard), 100);
    EXPECT_EQ(controlText(m_wizard, IDC_INSTRUCTIONS), programString(IDS_SETUP_DONE));
}

// The status line shows its whole text while the files go out.
TEST_F(WizardTest, TransferringShowsTheWholeStatusLine) {
    m_sim.Set("ftp.rate", "100000");
    StartToIdle();
    SetSimAddress();
    clickButton(m_wizard, IDC_UPDATE);
    const std::string wait = programString(IDS_PLEASE_WAIT);
    auto showing = [&] {
        return controlText(m_wizard, IDC_INSTRUCTIONS) == stepText(IDS_TRANSFERRING) &&
               controlText(m_wizard, IDC_STATUS) == wait;
    };
    // The line blinks: a picture counts when the text was there before and after it.
    bool taken = false;
    for (int tries = 0; tries < 5 && !taken; ++tries) {
        ASSERT_TRUE(waitUntil(showing));
        std::string path = artifactPath("wizard-" + m_name + ".png");
        taken = saveWindowPng(m_wizard, path) && showing();
    }
    m_sim.Set("ftp.rate", "0");
    EXPECT_TRUE(taken);
}
