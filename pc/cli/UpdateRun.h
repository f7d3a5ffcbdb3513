// One update from the command line: the steps of romwright.exe, with its
// texts, bounds and log lines, on a terminal.
#pragma once

#include <string>

#include "pc/cli/CommandLine.h"

// Runs the update that line asks for and returns the exit status (ExitStatus.h).
int runUpdate(const CommandLine& line, const std::string& programName);
