#include "pc/cli/CommandLine.h"

#include "cmake/SystemFacts.h"

namespace {

// A number of 1 to 255 in decimal digits, nothing else.
bool readAddressNumber(const std::string& text, int& number) {
    if (text.empty() || text.size() > 3)
        return false;
    number = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
    }
    return number >= 1 && number <= 255;
}

// The value of an option: "--name=value" or "--name value".
bool optionValue(const std::string& argument,
                 const char* name,
                 int argc,
                 const char* const* argv,
                 int& i,
                 std::string& value,
                 std::string& problem) {
    const std::string option = name;
    if (argument.compare(0, option.size() + 1, option + "=") == 0) {
        value = argument.substr(option.size() + 1);
    } else if (argument == option) {
        if (i + 1 >= argc) {
            problem = "option " + option + " needs a value";
            return true;
        }
        value = argv[++i];
    } else {
        return false;
    }
    if (value.empty())
        problem = "option " + option + " needs a value";
    return true;
}

} // namespace

bool readDeviceAddress(const std::string& text, DeviceAddress& address) {
    int numbers[4];
    std::string::size_type at = 0;
    for (int n = 0; n < 4; ++n) {
        const std::string::size_type dot = n < 3 ? text.find('.', at) : text.size();
        if (dot == std::string::npos || !readAddressNumber(text.substr(at, dot - at), numbers[n]))
            return false;
        at = dot + 1;
    }
    address = DeviceAddress{numbers[0], numbers[1], numbers[2], numbers[3]};
    return true;
}

std::string readCommandLine(int argc, const char* const* argv, CommandLine& line) {
    std::string problem;
    for (int i = 0; i < argc && problem.empty(); ++i) {
        const std::string argument = argv[i];
        std::string value;
        if (argument == "-h" || argument == "--help") {
            line.help = true;
        } else if (argument == "--version") {
            line.version = true;
        } else if (argument == "-y" || argument == "--yes") {
            line.yes = true;
        } else if (argument == "--ask-password") {
            line.askPassword = true;
        } else if (argument == "--password" || argument.compare(0, 11, "--password=") == 0) {
            // Anyone on this PC can read a command line.
            problem = "the bridge password is never given on the command line: use --password-file or "
                      "--ask-password";
        } else if (optionValue(argument, "--address", argc, argv, i, value, problem)) {
            if (problem.empty() && !readDeviceAddress(value, line.address))
                problem = "--address " + value + ": expected four numbers of 1 to 255, such as 192.168.129.201";
            line.addressGiven = true;
        } else if (optionValue(argument, "--package", argc, argv, i, value, problem)) {
            line.packagePath = value;
        } else if (optionValue(argument, "--image", argc, argv, i, value, problem)) {
            line.imagePath = value;
        } else if (optionValue(argument, "--log", argc, argv, i, value, problem)) {
            line.logPath = value;
        } else if (optionValue(argument, "--password-file", argc, argv, i, value, problem)) {
            line.passwordFile = value;
        } else if (!argument.empty() && argument[0] == '-') {
            problem = "unknown option " + argument;
        } else {
            problem = "unexpected argument " + argument + " (the files are named with --package and --image)";
        }
    }
    if (problem.empty() && line.askPassword && !line.passwordFile.empty())
        problem = "--ask-password and --password-file cannot both be given";
    return problem;
}

std::string usageText(const std::string& name) {
    const int* n = facts::defaultDeviceAddressNumbers;
    std::string text = "Usage: " + name + " [OPTION]...\n";
    text += "Update the firmware of a Tavrin QV-7300 docked on this PC: copy the updater\n"
            "package and the update image to it, and start its updater.\n"
            "\n"
            "  -y, --yes               go on without asking after the welcome text\n";
    text += "      --address=A.B.C.D   the handheld's address (default " + deviceAddressText(n[0], n[1], n[2], n[3]) +
            ")\n";
    text += "      --package=FILE      the updater package (default: the file\n";
    text += std::string("                          ") + facts::packageFileName + " beside this program,\n";
    text += "                          else in the current folder)\n";
    text += std::string("      --image=FILE        the update image (default: ") + facts::imageFileName + ",\n";
    text += "                          found the same way)\n";
    text += "      --log=FILE          keep a record of the run in FILE, as romwright.exe\n"
            "                          /log does\n"
            "      --password-file=FILE  the bridge password: the first line of FILE\n"
            "      --ask-password      type the bridge password, without echo\n"
            "  -h, --help              show this help and exit\n"
            "      --version           show the version and exit\n"
            "\n"
            "Without --password-file or --ask-password the handheld's shipped bridge\n"
            "password is used. The password is never given on the command line.\n"
            "\n"
            "Exit status:\n"
            "  0  the handheld runs its updater: finish there and do the hard reset\n"
            "  1  you did not go on at the welcome text\n"
            "  2  the command line was wrong\n"
            "  3  the update image or the updater package cannot be read\n"
            "  4  the handheld did not accept a connection\n"
            "  5  the files could not be copied to the handheld\n"
            "  6  the handheld did not install or start its updater\n"
            "  7  the log or the password file could not be used\n"
            "  8  stopped by Ctrl-C (or SIGTERM); what it had copied is removed again\n";
    return text;
}
