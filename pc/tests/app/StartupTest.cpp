#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "pc/app/GuardNames.h"
#include "tests/support/uidriver/ProgramRun.h"
#include "tests/support/pc/TestEnvironment.h"
#include "pc/tests/app/TestImage.h"
#include "tests/support/uidriver/UiDriver.h"
#include "tests/support/uidriver/WindowPng.h"
#include "pc/res/resource.h"

namespace {

const char kTitle[] = "FlashROM Update";
const char kSyncRunning[] =
    "Other Meridane for QV application is executing.\nAfter terminate the application, Start File Transfer again.";

// The wizard: the program's window that has the Update button.
HWND findWizard(DWORD processId) {
    for (HWND window : windowsOf(processId))
        if (control(window, IDC_UPDATE))
            return window;
    return nullptr;
}

HWND waitForWizard(DWORD processId) {
    HWND wizard = nullptr;
    waitUntil([&] { return (wizard = findWizard(processId)) != nullptr; }, 20000);
    return wizard;
}

// Holds a named mutex on a thread of its own, or leaves it abandoned.
class MutexOwner {
public:
    MutexOwner(const char* name, bool abandon) : m_name(name), m_abandon(abandon) {
        m_taken = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
        m_release = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
        m_thread = ::CreateThread(nullptr, 0, run, this, 0, nullptr);
        ::WaitForSingleObject(m_taken, 5000);
        if (abandon)
            ::WaitForSingleObject(m_thread, 5000);
    }
    ~MutexOwner() {
        ::SetEvent(m_release);
        ::WaitForSingleObject(m_thread, 5000);
        for (HANDLE h : {m_thread, m_taken, m_release, m_keep})
            if (h)
                ::CloseHandle(h);
    }

private:
    static DWORD WINAPI run(LPVOID param) {
        MutexOwner* self = static_cast<MutexOwner*>(param);
        HANDLE mutex = ::CreateMutexA(nullptr, TRUE, self->m_name);
        // Keeps an abandoned mutex in existence after this thread ends.
        ::DuplicateHandle(::GetCurrentProcess(), mutex, ::GetCurrentProcess(), &self->m_keep, 0, FALSE,
                          DUPLICATE_SAME_ACCESS);
        ::SetEvent(self->m_taken);
        if (!self->m_abandon) {
            ::WaitForSingleObject(self->m_release, 60000);
            ::ReleaseMutex(mutex);
        }
        ::CloseHandle(mutex);
        return 0;
    }

    const char* m_name;
    bool m_abandon;
    HANDLE m_taken = nullptr;
    HANDLE m_release = nullptr;
    HANDLE m_thread = nullptr;
    HANDLE m_keep = nullptr;
};

class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        // The program must run from a folder whose path has spaces.
        m_folder = makeScratchFolder("program folder with spaces");
        m_program = m_folder + "\\romwright.exe";
        ASSERT_TRUE(copyFile(windowsPathOf(ROMWRIGHT_EXE), m_program));
        writeUpdateImage(m_folder);
    }

    // Started elsewhere than its own folder: it finds its files by its own path.
    bool start(ProgramRun& run) { return run.start(m_program, "C:\\"); }

    // Greeting answered with OK: the wizard is idle and enabled.
    HWND waitForIdleWizard(ProgramRun& run, const char* screenshot = nullptr) {
        HWND wizard = waitForWizard(run.processId());
        HWND greeting = waitForMessageBox(run.processId(), 20000, kTitle);
        if (!wizard || !greeting)
            return nullptr;
        EXPECT_EQ(messageBoxText(greeting).rfind("Welcome to the Flash ROM update program.", 0), 0u);
        if (screenshot) {
            EXPECT_TRUE(saveWindowPng(wizard, artifactPath(screenshot)));
        }
        clickButton(greeting, IDOK);
        if (!waitUntil([&] { return !::IsWindow(greeting) && isEnabled(wizard); }, 10000))
            return nullptr;
        return wizard;
    }

    // Ends a normally started program with Cancel, as the user would.
    void cancelAndExpectExit(ProgramRun& run, HWND wizard) {
        clickButton(wizard, IDCANCEL);
        DWORD exitCode = 1;
        EXPECT_TRUE(run.waitForExit(20000, &exitCode));
        EXPECT_EQ(exitCode, 0u);
    }

    std::string m_folder;
    std::string m_program;
};

} // namespace

TEST_F(Startup, StartsFromAFolderWithSpacesWithItsWizard) {
    ProgramRun run;
    ASSERT_TRUE(start(run));
    HWND wizard = waitForIdleWizard(run, "wizard-greeting.png");
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(windowText(wizard), kTitle);
    EXPECT_TRUE(saveWindowPng(wizard, artifactPath("wizard.png")));
    cancelAndExpectExit(run, wizard);
}

TEST_F(Startup, SecondCopyEndsWithoutAnyWindow) {
    ProgramRun first;
    ASSERT_TRUE(start(first));
    HWND wizard = waitForIdleWizard(first);
    ASSERT_NE(wizard, nullptr);

    ProgramRun second;
    ASSERT_TRUE(start(second));
    bool sawWindow = false;
    EXPECT_TRUE(waitUntil(
        [&] {
            sawWindow = sawWindow || !windowsOf(second.processId()).empty();
            return !second.running();
        },
        20000));
    EXPECT_FALSE(sawWindow);
    DWORD exitCode = 1;
    EXPECT_TRUE(second.waitForExit(0, &exitCode));
    EXPECT_EQ(exitCode, 0u);

    // The running copy goes on undisturbed.
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(::IsWindow(wizard));
    cancelAndExpectExit(first, wizard);
}

TEST_F(Startup, SuiteRunningShowsOnlyItsMessageThenEnds) {
    MutexOwner suite(ROMWRIGHT_SUITE_LAUNCH_MUTEX, false);
    ProgramRun run;
    ASSERT_TRUE(start(run));
    HWND box = waitForMessageBox(run.processId(), 20000);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(windowText(box), kTitle);
    EXPECT_EQ(messageBoxText(box), kSyncRunning);
    EXPECT_EQ(::GetWindow(box, GW_OWNER), nullptr);
    EXPECT_EQ(messageBoxIcon(box), nullptr);
    EXPECT_EQ(control(box, IDCANCEL), nullptr);
    EXPECT_EQ(windowsOf(run.processId()).size(), 1u);
    EXPECT_TRUE(saveWindowPng(box, artifactPath("sync-running.png")));
    clickButton(box, IDOK);
    DWORD exitCode = 1;
    EXPECT_TRUE(run.waitForExit(20000, &exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(findWizard(run.processId()), nullptr);
}

TEST_F(Startup, ExistingFreeLaunchMutexIsTakenAndGivenBack) {
    HANDLE launch = ::CreateMutexA(nullptr, FALSE, ROMWRIGHT_SUITE_LAUNCH_MUTEX);
    ASSERT_NE(launch, nullptr);
    ProgramRun run;
    ASSERT_TRUE(start(run));
    HWND wizard = waitForIdleWizard(run);
    ASSERT_NE(wizard, nullptr);
    // Held by the updater while it runs...
    EXPECT_EQ(::WaitForSingleObject(launch, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    cancelAndExpectExit(run, wizard);
    // ...and released, not abandoned, when it ends.
    EXPECT_EQ(::WaitForSingleObject(launch, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    ::ReleaseMutex(launch);
    ::CloseHandle(launch);
}

TEST_F(Startup, AbandonedLaunchMutexCountsAsTaken) {
    MutexOwner former(ROMWRIGHT_SUITE_LAUNCH_MUTEX, true);
    ProgramRun run;
    ASSERT_TRUE(start(run));
    HWND wizard = waitForIdleWizard(run);
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(findMessageBox(run.processId()), nullptr);
    cancelAndExpectExit(run, wizard);
}

// Folders whose names the ANSI code page cannot spell, one beside the folder
// those names turn into when spelled in it: each copy shows its own version.
TEST(StartupFolder, NamedOutsideTheAnsiCodePageShowsItsOwnVersion) {
    struct Case {
        const char* folder;    // UTF-8
        const char* neighbour; // what the ANSI code page makes of folder, when it can be a name
        unsigned short version;
        const char* shown;
    };
    const Case cases[] = {
        {"Łódź", "Lódz", 0x0130, "version 1.30."},
        {"Тест", nullptr, 0x0140, "version 1.40."}, // in code page 1252 "????", no name
    };
    const std::string base = makeScratchFolder("unspellable folders");
    for (const Case& c : cases) {
        const std::string folder = base + "\\" + c.folder;
        ASSERT_TRUE(CreateDirectoryW(wide(folder).c_str(), nullptr)) << folder;
        ASSERT_TRUE(copyFile(windowsPathOf(ROMWRIGHT_EXE), folder + "\\romwright.exe"));
        writeUpdateImage(folder, c.version);
        if (c.neighbour) {
            const std::string neighbour = base + "\\" + c.neighbour;
            ASSERT_TRUE(CreateDirectoryW(wide(neighbour).c_str(), nullptr)) << neighbour;
            writeUpdateImage(neighbour, 0x0200);
        }

        ProgramRun run;
        ASSERT_TRUE(run.start(folder + "\\romwright.exe", "C:\\"));
        HWND greeting = waitForMessageBox(run.processId(), 20000, kTitle);
        ASSERT_NE(greeting, nullptr) << "no welcome from " << folder;
        const std::string text = messageBoxText(greeting);
        EXPECT_NE(text.find(c.shown), std::string::npos) << folder << ": " << text;
        clickButton(greeting, IDCANCEL);
        EXPECT_TRUE(run.waitForExit(20000));
    }
}

// Typed as a bare name in a command window opened in its folder: the command
// line then names no folder, yet the program finds the image beside it.
TEST_F(Startup, BareNameTypedInItsFolderShowsTheWelcome) {
    char system[MAX_PATH];
    UINT n = ::GetSystemDirectoryA(system, sizeof system);
    ASSERT_GT(n, 0u);
    ProgramRun shell;
    ASSERT_TRUE(
        shell.start(std::string(system, n) + "\\cmd.exe", "C:\\", "/c \"cd /d \"" + m_folder + "\" && romwright\""));
    // The program is the shell's child: its box is found by caption alone.
    HWND box = waitForMessageBox(0, 20000, kTitle);
    ASSERT_NE(box, nullptr);
    DWORD programId = 0;
    ::GetWindowThreadProcessId(box, &programId);
    HANDLE program = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, programId);
    EXPECT_EQ(messageBoxText(box).rfind("Welcome to the Flash ROM update program.", 0), 0u) << messageBoxText(box);
    EXPECT_TRUE(saveWindowPng(box, artifactPath("bare-name-welcome.png")));
    // Cancel ends the welcome; a box with OK alone is a failure to close all the same.
    clickButton(box, control(box, IDCANCEL) ? IDCANCEL : IDOK);
    DWORD exitCode = 1;
    EXPECT_TRUE(shell.waitForExit(20000, &exitCode));
    EXPECT_EQ(exitCode, 0u);
    if (program) {
        // Never leave a copy behind: it would hold the guard for the next test.
        if (::WaitForSingleObject(program, 5000) != WAIT_OBJECT_0)
            ::TerminateProcess(program, 99);
        ::CloseHandle(program);
    }
}
