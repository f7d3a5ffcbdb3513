// The PC updater's two options, each taken alone, in any letter case and
// with "/" or "-": "/password" sets the command bridge password instead of
// starting an update; "/log" runs the update as usual and keeps a record of it.
#pragma once

// True when the arguments (the command line after the program's name) are
// that option alone; blanks around it do not count.
bool isPasswordOption(const char* arguments);
bool isLogOption(const char* arguments);
