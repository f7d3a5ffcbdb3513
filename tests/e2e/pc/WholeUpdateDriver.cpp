// Drives romwright.exe through a whole update as its user would: accept the
// version in the welcome box, set the handheld's address with IP Setting,
// press Update, follow the steps and the progress bar, and read both pages of
// the completion dialog. Each thing seen is printed as one line, so the demo
// can narrate and the whole-system test can check; each screen the wizard
// reaches is pictured as it is reached ("state: NAME" names it).
//
//   whole_update_driver FOLDER ADDRESS SHOTS
//
// FOLDER holds romwright.exe beside its two files; ADDRESS is the simulated
// handheld's (four numbers 1..255); SHOTS is a folder for PNG screenshots.
// Exit status 0 when the program reached its end after "Setup completed.".

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/uidriver/RomwrightWindows.h"
#include "tests/e2e/pc/ThreadStartHold.h"
#include "tests/support/uidriver/WindowPng.h"
#include "pc/res/resource.h"

namespace {

// Connect, 17 MB over a throttled link and the install: generous, so a slow
// machine passes, and so does a link of a few KB/s.
const DWORD kAttemptLimitMs = 900000;
// How long the wizard may take to answer a message while the attempt runs.
const DWORD kAnswerLimitMs = 1000;
// Bar positions at which the transfer is pictured: twice, part-way.
const int kTransferShotsAt[] = {30, 70};

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

int fail(const std::string& what) {
    say("FAILED: " + what);
    return 1;
}

std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

std::vector<std::string> splitAddress(const std::string& address) {
    std::vector<std::string> parts;
    std::stringstream in(address);
    std::string part;
    while (std::getline(in, part, '.'))
        parts.push_back(part);
    return parts;
}

// The program's own words for its steps, read from its string table.
std::string programString(HMODULE program, UINT id) {
    char text[1024];
    int length = ::LoadStringA(program, id, text, sizeof text);
    return std::string(text, length > 0 ? length : 0);
}

// The windows in the area have painted what just changed (see waitPainted).
void shoot(const RECT& area, const std::string& shots, const std::string& name) {
    if (saveScreenAreaPng(area, shots + "\\" + name + ".png"))
        say("screenshot: " + name + ".png");
}

void shoot(HWND window, const std::string& shots, const std::string& name) {
    if (saveWindowPng(window, shots + "\\" + name + ".png"))
        say("screenshot: " + name + ".png");
}

// During an attempt the status line blinks: the wizard is pictured early in
// one of its showings. A step can pass while the picture waits for that (on a
// fast link the install takes milliseconds); a picture taken once the next
// screen covers it would show that screen under this one's name, so it is not
// kept.
template <typename StillShowing>
void shootWithStatus(HWND wizard, const std::string& shots, const std::string& name, StillShowing stillShowing) {
    waitUntil([&] { return controlText(wizard, IDC_STATUS).empty(); }, 2000);
    waitUntil([&] { return !controlText(wizard, IDC_STATUS).empty(); }, 2000);
    const std::string path = shots + "\\" + name + ".png";
    if (stillShowing() && saveWindowPng(wizard, path)) {
        if (stillShowing()) {
            say("screenshot: " + name + ".png");
            return;
        }
        ::DeleteFileA(path.c_str());
    }
    say(name + ": passed before its picture");
}

// The wizard with the completion dialog on it, as the user sees them.
void shootBoth(HWND wizard, HWND finish, const std::string& shots, const std::string& name) {
    RECT a, b, both;
    if (waitPainted(wizard) && waitPainted(finish) && ::GetWindowRect(wizard, &a) && ::GetWindowRect(finish, &b) &&
        ::UnionRect(&both, &a, &b))
        shoot(both, shots, name);
}

void reached(const std::string& state) { say("state: " + state); }

int barPosition(HWND progress) {
    DWORD_PTR position = 0;
    ::SendMessageTimeoutA(progress, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 1000, &position);
    return static_cast<int>(position);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: whole_update_driver FOLDER ADDRESS SHOTS\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::vector<std::string> address = splitAddress(argv[2]);
    const std::string shots = argv[3];
    if (address.size() != 4)
        return fail("address must have four numbers");

    const std::string exe = folder + "\\romwright.exe";
    HMODULE strings = ::LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!strings)
        return fail("cannot read the string table of " + exe);
    const std::string checking = programString(strings, IDS_CHECKING);
    const std::string transferring = programString(strings, IDS_TRANSFERRING);
    const std::string installing = programString(strings, IDS_INSTALLING);
    const std::string completed = programString(strings, IDS_SETUP_DONE);
    ::FreeLibrary(strings);

    WizardProcess program;
    if (!program.Start(folder))
        return fail("cannot start romwright.exe in " + folder);

    HWND welcome = program.WaitForMessageBox();
    if (!welcome)
        return fail("no welcome box");
    const std::string welcomeText = messageBoxText(welcome);
    say("welcome: " + oneLine(welcomeText));
    if (welcomeText.find("Unable to read new ROM image.") != std::string::npos)
        return fail("the update image was not read");
    reached("welcome");
    shoot(welcome, shots, "pc-1-welcome");
    clickButton(welcome, IDOK);

    HWND wizard = program.WaitForWizard();
    if (!wizard)
        return fail("no wizard window");
    waitUntil([&] { return !program.FindWindowNow(isProgramMessageBox); });
    reached("idle");
    shoot(wizard, shots, "pc-2-idle");

    clickButton(wizard, IDC_IP_SETTING);
    HWND addressBox = program.WaitForAddressDialog();
    if (!addressBox)
        return fail("no address dialog");
    const int boxes[] = {IDC_OCTET1, IDC_OCTET2, IDC_OCTET3, IDC_OCTET4};
    for (int i = 0; i < 4; ++i)
        typeText(addressBox, boxes[i], address[i]);
    reached("IP Setting");
    shoot(addressBox, shots, "pc-3-ip-setting");
    clickButton(addressBox, IDOK);
    if (!waitUntil([&] { return !::IsWindow(addressBox) || !isVisible(addressBox); }))
        return fail("the address was not accepted");
    say("address: " + std::string(argv[2]));

    // On a loopback link the probe is answered within a millisecond, before
    // the connecting screen is even drawn: the worker is held at its start
    // while that screen is pictured, then goes on as it would have.
    {
        ThreadStartHold hold;
        const bool watching = hold.Watch(program.ProcessId(), kWaitLimitMs);
        clickButton(wizard, IDC_UPDATE);
        say("update: pressed");
        if (watching && hold.WaitUntilHeld(kWaitLimitMs) &&
            firstLine(controlText(wizard, IDC_INSTRUCTIONS)) == firstLine(checking)) {
            reached("connecting");
            // The worker is held: the screen cannot pass.
            shootWithStatus(wizard, shots, "pc-4-connecting", [] { return true; });
        } else {
            say("connecting: could not be held for its picture");
        }
    }

    // Follow the attempt: each new instruction text and progress decile once,
    // each step pictured when it shows, the transfer twice on its way.
    HWND progress = control(wizard, IDC_PROGRESS);
    std::string lastStep;
    int lastDecile = -1;
    size_t transferShots = 0;
    HWND finish = nullptr;
    // The wizard shows that step alone: no completion dialog or message over it.
    auto showingStep = [&](const std::string& shown) {
        return [&program, wizard, shown] {
            return firstLine(controlText(wizard, IDC_INSTRUCTIONS)) == firstLine(shown) &&
                   !program.FindWindowNow(isFinishDialog) && !program.FindWindowNow(isProgramMessageBox);
        };
    };
    const DWORD start = ::GetTickCount();
    DWORD longestAnswerMs = 0;
    while (!finish) {
        if (::GetTickCount() - start > kAttemptLimitMs)
            return fail("the attempt did not finish in time");
        // The owner's window answers throughout, whatever the handheld does.
        const DWORD asked = ::GetTickCount();
        DWORD_PTR ignored = 0;
        if (!::SendMessageTimeoutA(wizard, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kAnswerLimitMs, &ignored))
            return fail("the window did not answer within " + std::to_string(kAnswerLimitMs) + " ms");
        if (::GetTickCount() - asked > longestAnswerMs)
            longestAnswerMs = ::GetTickCount() - asked;
        if (HWND box = program.FindWindowNow(isProgramMessageBox)) {
            const std::string text = messageBoxText(box);
            shoot(box, shots, "pc-failure");
            say("window: answered within " + std::to_string(longestAnswerMs) + " ms throughout");
            say("message: " + oneLine(text));
            // The box stays until standard input ends, so that a test can
            // look at the program behind it.
            char ignoredLine[64];
            while (std::fgets(ignoredLine, sizeof ignoredLine, stdin)) {}
            return fail("message: " + oneLine(text));
        }
        const std::string step = firstLine(controlText(wizard, IDC_INSTRUCTIONS));
        if (step != lastStep) {
            say("step: " + step);
            lastStep = step;
            if (step == firstLine(installing)) {
                reached("installing");
                shootWithStatus(wizard, shots, "pc-7-installing", showingStep(installing));
            } else if (step == firstLine(transferring)) {
                reached("transferring");
            }
        }
        if (isVisible(progress)) {
            const int position = barPosition(progress);
            if (position / 10 > lastDecile) {
                lastDecile = position / 10;
                say("progress: " + std::to_string(position) + "%");
            }
            if (transferShots < std::size(kTransferShotsAt) && position >= kTransferShotsAt[transferShots]) {
                ++transferShots;
                const std::string name = "pc-" + std::to_string(4 + transferShots) + "-transferring-" +
                                         std::to_string(transferShots);
                shootWithStatus(wizard, shots, name, showingStep(transferring));
                say("bar after " + name + ": " + std::to_string(barPosition(progress)) + "%");
            }
        }
        finish = program.FindWindowNow(isFinishDialog);
        if (!finish)
            ::Sleep(20);
    }

    const std::string finalStep = controlText(wizard, IDC_INSTRUCTIONS);
    if (finalStep != lastStep)
        say("step: " + finalStep);
    if (finalStep != completed)
        return fail("the completion dialog showed without \"" + completed + "\"");
    reached("completed");
    say("finish page 1: " + oneLine(controlText(finish, IDC_MESSAGE)));
    shootBoth(wizard, finish, shots, "pc-8-completed-page1");
    clickButton(finish, IDCANCEL);
    if (!waitUntil([&] { return controlText(finish, IDC_MESSAGE).find("hard reset") != std::string::npos; }))
        return fail("the completion dialog did not turn to its second page");
    reached("completed, page 2");
    say("finish page 2: " + oneLine(controlText(finish, IDC_MESSAGE)));
    shootBoth(wizard, finish, shots, "pc-9-completed-page2");
    clickButton(finish, IDCANCEL);

    if (!program.WaitForExit())
        return fail("romwright.exe did not end after the completion dialog");
    say("romwright.exe ended");
    return 0;
}
