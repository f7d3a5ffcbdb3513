/*
 * Turns the command line into one handler call and an exit status. runCommand answers help and
 * version requests itself and passes the remaining arguments to the build, info or verify handler.
 * Unknown commands and standard exceptions end in fail, which writes to stderr and returns
 * exitFailure.
 */
#include <cstdio>
#include <exception>
#include <string>

#include "tools/romimage/Commands.h"
#include "tools/romimage/Usage.h"

int fail(const std::string& message) {
    std::fprintf(stderr, "romimage: %s\n", message.c_str());
    return exitFailure;
}

int usageError(const std::string& command, const std::string& message) {
    return fail(command + ": " + message + " (see romimage --help)");
}

static bool isHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

static int runCommand(Arguments args) {
    for (const std::string& arg : args) {
        // The "--" stops the help search but stays in args, so for "build -- --help" the handler
        // receives both words.
        if (arg == "--")
            break;
        if (isHelp(arg)) {
            std::fputs(romimageUsage, stdout);
            return 0;
        }
    }
    if (args.empty()) {
        std::fputs(romimageUsage, stderr);
        return exitFailure;
    }
    std::string command = args.front();
    args.erase(args.begin());
    if (command == "--version") {
        if (!args.empty())
            return usageError("--version", "takes no arguments");
        std::printf("romimage %s\n", ROMWRIGHT_VERSION);
        return 0;
    }
    if (command == "build")
        return runBuild(args);
    if (command == "info")
        return runInfo(args);
    if (command == "verify")
        return runVerify(args);
    return fail("unknown command '" + command + "' (see romimage --help)");
}

int main(int argc, char** argv) {
    int status;
    try {
        // Catching here lets the output check below run even after a handler throws.
        status = runCommand(Arguments(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        status = fail(e.what());
    }
    // A verdict that never reached its reader is no verdict.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        status = fail("cannot write to standard output");
    // A failed write replaces even a zero status from the command.
    return status;
}
