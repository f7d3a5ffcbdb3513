// The program file of this process, read once for everyone who needs its path
// or its name.
#pragma once

#include <string>

// The full path of this process's program file, whatever its command line
// says; empty if the system cannot tell.
std::string programFilePath();

// The program file's name without its folder and extension.
std::string programFileTitle();
