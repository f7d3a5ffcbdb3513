// The bridge password from a file of the owner's: its first line.
#pragma once

#include <string>

// The first line of text, without its line end (LF or CR LF); false when the
// line holds another control character, which cannot go into the PASS line.
bool passwordFromText(const std::string& text, std::string& password);

// Reads path (a plain file, at most a few KiB) and takes its first line; an
// empty string when it worked, else what went wrong.
std::string readPasswordFile(const std::string& path, std::string& password);
