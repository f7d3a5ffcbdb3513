// The PC updater's one option: "/password" (or "-password", any letter case)
// sets the command bridge password instead of starting an update.
#pragma once

// True when the arguments (the command line after the program's name) are
// that option alone; blanks around it do not count.
bool isPasswordOption(const char* arguments);
