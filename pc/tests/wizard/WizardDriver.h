// What the wizard's GUI tests know of the built program besides its windows.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "tests/support/uidriver/RomwrightWindows.h"
#include "tests/support/pc/UpdateImageBytes.h"

// String id of the built program's string table.
std::string programString(UINT id);
// The built romwright.exe, as a Windows path.
std::string programPath();

// Starts folder\romwright.exe and answers its welcome box with OK: the wizard,
// idle, or nullptr when it did not get there.
HWND startToIdle(WizardProcess& program, const std::string& folder, const std::string& arguments = "");

// IP Setting, the four numbers typed, OK; false when the address dialog did not
// come and go.
bool setAddress(WizardProcess& program, HWND wizard, const std::string (&numbers)[4]);

// The simulated handheld's address as the four numbers typed in IP Setting.
void simAddressNumbers(std::string (&numbers)[4]);
