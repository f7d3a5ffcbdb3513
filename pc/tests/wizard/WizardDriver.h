// What the wizard's GUI tests know of the built program besides its windows.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "RomwrightWindows.h"

// String id of the built program's string table.
std::string programString(UINT id);
// The built romwright.exe, as a Windows path.
std::string programPath();
