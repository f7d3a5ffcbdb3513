// romwright-pc: the PC updater for Linux, on the same device link as
// romwright.exe. Named apart from the handheld's own romwright.
#include <signal.h>

#include <iostream>
#include <string>

#include "pc/cli/CommandLine.h"
#include "pc/cli/ExitStatus.h"
#include "pc/cli/UpdateRun.h"

#ifndef ROMWRIGHT_PC_VERSION
#define ROMWRIGHT_PC_VERSION ""
#endif

int main(int argc, char** argv) {
    // Output that goes away (a pager or tee ended, a closed terminal) must not
    // end an attempt half done: the writes fail and the attempt goes on to
    // its end and its clean-up.
    signal(SIGPIPE, SIG_IGN);
    const std::string name = "romwright-pc";
    CommandLine line;
    const std::string problem = readCommandLine(argc - 1, argv + 1, line);
    if (!problem.empty()) {
        std::cerr << name << ": " << problem << "\nTry '" << name << " --help' for more information.\n";
        return exitUsage;
    }
    if (line.help) {
        std::cout << usageText(name);
        return exitUpdated;
    }
    if (line.version) {
        std::cout << name << " " << ROMWRIGHT_PC_VERSION << "\n";
        return exitUpdated;
    }
    return runUpdate(line, name);
}
