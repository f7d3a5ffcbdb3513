#include "pc/tests/wizard/WizardDriver.h"

#include "tests/support/pc/SimControl.h"
#include "tests/support/pc/TestEnvironment.h"
#include "tests/support/uidriver/UiDriver.h"
#include "pc/res/resource.h"

std::string programPath() { return windowsPathOf(ROMWRIGHT_PROGRAM); }

std::string programString(UINT id) {
    // Loaded once, as data, so none of the program's code runs; a failed load is remembered too
    // and makes every text empty.
    static HMODULE program = LoadLibraryExA(programPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    char text[4096] = "";
    int length = program ? LoadStringA(program, id, text, sizeof text) : 0;
    return std::string(text, length > 0 ? length : 0);
}

HWND startToIdle(WizardProcess& program, const std::string& folder, const std::string& arguments) {
    if (!program.Start(folder, arguments))
        return nullptr;
    HWND box = program.WaitForMessageBox();
    HWND wizard = program.WaitForWizard();
    if (!box || !wizard)
        return nullptr;
    clickButton(box, IDOK);
    if (!waitUntil([&] { return program.FindWindowNow(isProgramMessageBox) == nullptr; }))
        return nullptr;
    return wizard;
}

bool setAddress(WizardProcess& program, HWND wizard, const std::string (&numbers)[4]) {
    clickButton(wizard, IDC_IP_SETTING);
    HWND address = program.WaitForAddressDialog();
    if (!address)
        return false;
    const int boxes[4] = {IDC_OCTET1, IDC_OCTET2, IDC_OCTET3, IDC_OCTET4};
    for (int i = 0; i < 4; ++i)
        typeText(address, boxes[i], numbers[i]);
    clickButton(address, IDOK);
    // If the dialog stays open after OK, this ends in false at the time limit.
    return waitUntil([&] { return program.FindWindowNow(isAddressDialog) == nullptr; });
}

void simAddressNumbers(std::string (&numbers)[4]) {
    int a[4];
    SimControl().Address(a[0], a[1], a[2], a[3]);
    for (int i = 0; i < 4; ++i)
        numbers[i] = std::to_string(a[i]);
}
