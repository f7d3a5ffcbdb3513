#include <cstdio>
#include <exception>
#include <string>

#include "Commands.h"
#include "Usage.h"

int fail(const std::string& message) {
    std::fprintf(stderr, "romimage: %s\n", message.c_str());
    return exitFailure;
}

static bool isHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

int main(int argc, char** argv) {
    try {
        Arguments args(argv + 1, argv + argc);
        for (const std::string& arg : args) {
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
        if (command == "build")
            return runBuild(args);
        if (command == "info")
            return runInfo(args);
        if (command == "verify")
            return runVerify(args);
        return fail("unknown command '" + command + "' (see romimage --help)");
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}
