// The program file of this process, read once for everyone who needs its path
// or its name.
#pragma once

#include <string>

// The full path of this process's program file, whatever its command line
// says and whatever characters its folders have; empty if the system cannot
// tell.
std::wstring programFilePath();

// The program file's name without its folder and extension, in the ANSI code
// page, for the calls that take such text.
std::string programFileTitle();
