// romwright-pc's command line, read apart from everything it starts.
#pragma once

#include <string>

#include "pc/link/DeviceAddress.h"

struct CommandLine {
    bool help = false;
    bool version = false;
    bool yes = false;         // go on without asking at the welcome text
    bool askPassword = false; // the bridge password typed, without echo
    bool addressGiven = false;
    DeviceAddress address = {0, 0, 0, 0};
    std::string packagePath; // empty: found beside the program or here
    std::string imagePath;
    std::string logPath;
    std::string passwordFile;
};

// Reads argv (without the program's name) into line; an empty string when
// it is good, else what is wrong, in a sentence for the owner.
std::string readCommandLine(int argc, const char* const* argv, CommandLine& line);

// "192.168.129.201": four numbers of 1 to 255, as the address dialog takes them.
bool readDeviceAddress(const std::string& text, DeviceAddress& address);

// --help's text, for the program called name.
std::string usageText(const std::string& name);
