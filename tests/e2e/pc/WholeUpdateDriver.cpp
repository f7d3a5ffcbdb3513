// Drives romwright.exe through a whole update as its user would: accept the
// version in the welcome box, set the handheld's address with IP Setting,
// press Update, follow the steps and the progress bar, and read both pages of
// the completion dialog. Each thing seen is printed as one line, so the demo
// can narrate and the whole-system test can check.
//
//   whole_update_driver FOLDER ADDRESS SHOTS
//
// FOLDER holds romwright.exe beside its two files; ADDRESS is the simulated
// handheld's (four numbers 1..255); SHOTS is a folder for PNG screenshots.
// Exit status 0 when the program reached its end after "Setup completed.".

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "RomwrightWindows.h"
#include "WindowPng.h"
#include "resource.h"

namespace {

// Connect, 17 MB over loopback and the install: generous, so a slow machine passes.
const DWORD kAttemptLimitMs = 300000;

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

int fail(const std::string& what)
{
    say("FAILED: " + what);
    return 1;
}

std::string oneLine(std::string text)
{
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

std::vector<std::string> splitAddress(const std::string& address)
{
    std::vector<std::string> parts;
    std::stringstream in(address);
    std::string part;
    while (std::getline(in, part, '.'))
        parts.push_back(part);
    return parts;
}

void shoot(HWND window, const std::string& shots, const std::string& name)
{
    // Let the windows below a box that just closed repaint first.
    ::Sleep(300);
    std::string path = shots + "\\" + name + ".png";
    if (saveWindowPng(window, path))
        say("screenshot: " + name + ".png");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: whole_update_driver FOLDER ADDRESS SHOTS\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::vector<std::string> address = splitAddress(argv[2]);
    const std::string shots = argv[3];
    if (address.size() != 4)
        return fail("address must have four numbers");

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
    shoot(welcome, shots, "pc-1-welcome");
    clickButton(welcome, IDOK);

    HWND wizard = program.WaitForWizard();
    if (!wizard)
        return fail("no wizard window");
    waitUntil([&] { return !program.FindWindowNow(isProgramMessageBox); });
    shoot(wizard, shots, "pc-2-idle");

    clickButton(wizard, IDC_IP_SETTING);
    HWND addressBox = program.WaitForAddressDialog();
    if (!addressBox)
        return fail("no address dialog");
    const int boxes[] = {IDC_OCTET1, IDC_OCTET2, IDC_OCTET3, IDC_OCTET4};
    for (int i = 0; i < 4; ++i)
        typeText(addressBox, boxes[i], address[i]);
    shoot(addressBox, shots, "pc-3-address");
    clickButton(addressBox, IDOK);
    if (!waitUntil([&] { return !::IsWindow(addressBox) || !isVisible(addressBox); }))
        return fail("the address was not accepted");
    say("address: " + std::string(argv[2]));

    clickButton(wizard, IDC_UPDATE);
    say("update: pressed");

    // Follow the attempt: each new instruction text and progress decile once.
    HWND progress = control(wizard, IDC_PROGRESS);
    std::string lastStep;
    int lastDecile = -1;
    bool shotTransfer = false;
    HWND finish = nullptr;
    const DWORD start = ::GetTickCount();
    while (!finish) {
        if (::GetTickCount() - start > kAttemptLimitMs)
            return fail("the attempt did not finish in time");
        if (HWND box = program.FindWindowNow(isProgramMessageBox)) {
            const std::string text = messageBoxText(box);
            shoot(box, shots, "pc-failure");
            return fail("message: " + oneLine(text));
        }
        std::string step = controlText(wizard, IDC_INSTRUCTIONS);
        step = step.substr(0, step.find('\n'));
        if (step != lastStep) {
            say("step: " + step);
            lastStep = step;
        }
        if (isVisible(progress)) {
            DWORD_PTR position = 0;
            ::SendMessageTimeoutA(progress, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 1000, &position);
            if (static_cast<int>(position) / 10 > lastDecile) {
                lastDecile = static_cast<int>(position) / 10;
                say("progress: " + std::to_string(position) + "%");
            }
            if (!shotTransfer && position >= 40) {
                shoot(wizard, shots, "pc-4-transferring");
                shotTransfer = true;
            }
        }
        finish = program.FindWindowNow(isFinishDialog);
        if (!finish)
            ::Sleep(20);
    }

    say("step: " + controlText(wizard, IDC_INSTRUCTIONS));
    say("finish page 1: " + oneLine(controlText(finish, IDC_MESSAGE)));
    shoot(finish, shots, "pc-5-finish-page1");
    clickButton(finish, IDCANCEL);
    if (!waitUntil([&] { return controlText(finish, IDC_MESSAGE).find("hard reset") != std::string::npos; }))
        return fail("the completion dialog did not turn to its second page");
    say("finish page 2: " + oneLine(controlText(finish, IDC_MESSAGE)));
    shoot(finish, shots, "pc-6-finish-page2");
    clickButton(finish, IDCANCEL);

    if (!program.WaitForExit())
        return fail("romwright.exe did not end after the completion dialog");
    say("romwright.exe ended");
    return 0;
}
