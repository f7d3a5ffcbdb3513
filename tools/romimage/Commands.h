// The tool's commands: each takes the arguments after its name and returns the
// exit status.
#pragma once

#include <string>
#include <vector>

using Arguments = std::vector<std::string>;

constexpr int exitRejected = 1;
constexpr int exitFailure = 2;

int runBuild(const Arguments& args);
int runInfo(const Arguments& args);
int runVerify(const Arguments& args);

// Reports a problem on stderr and returns exitFailure.
int fail(const std::string& message);

// The same for a command line the command cannot take, pointing to the help.
int usageError(const std::string& command, const std::string& message);
