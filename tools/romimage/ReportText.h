// The tool's report on an image as lines of text, each naming the file.
#pragma once

#include <string>

#include "tools/romimage/ImageReport.h"

// The two verdicts, PC first, each with the rule that failed and the message
// the user would see, on one line.
std::string verdictText(const ImageReport& report);

// Every field either updater reads, then the two verdicts.
std::string infoText(const ImageReport& report);

// A message as one line: a line break becomes a space (the break follows a
// space in the device's messages, so it simply goes).
std::string oneLine(const std::string& message);
