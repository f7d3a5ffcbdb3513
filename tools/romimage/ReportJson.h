// The tool's report on an image as one JSON object, for release scripts.
#pragma once

#include <string>

#include "tools/romimage/ImageReport.h"

// One line: the object and a newline. Messages keep their line breaks
// (escaped as JSON escapes them).
std::string reportJson(const ImageReport& report);

// text as a JSON string, quotes included.
std::string jsonString(const std::string& text);
